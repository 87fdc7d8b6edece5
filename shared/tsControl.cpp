// The controls are header-only; this unit gives their meta-objects a home in the shared library.
#include "tsControl.h"
