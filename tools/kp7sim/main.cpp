#include <cstdio>
int main()
{
    std::puts("usage: kp7sim [options]");
    return 0;
}
