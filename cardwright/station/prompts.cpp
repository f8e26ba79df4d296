#include "station/prompts.h"
