#include "base/prompts.h"
