#include "platform/late_object.h"

// Defined only by a program that builds the objects at the start of its main.
extern "C" __attribute__((weak)) const char t4_objects_made_in_main;

namespace t4::platform {

bool ObjectsMadeInMain() { return &t4_objects_made_in_main != nullptr; }

}  // namespace t4::platform
