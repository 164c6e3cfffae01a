// The platform seam is interfaces only; this unit keeps the library a real
// archive for the linker.
#include "platform/host.h"
