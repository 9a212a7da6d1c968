// Finds a module's tag inside an Unreal package.
#include "loaders.h"
