// The class role of the program's role as a test set it, for class windows a test makes itself.
#pragma once

#include "classroom/ClassCapabilities.h"
#include "classroom/ClassRole.h"
#include "core/BuiltinSettings.h"

namespace pelto::test {

inline ClassRole programClassRole()
{
    return isStudentRole() ? ClassRole::Student : ClassRole::Teacher;
}

// What a window of the program's role may do, for tiles and tool bars a test makes itself.
inline ClassCapabilities programCapabilities()
{
    return ClassCapabilities::forRole(programClassRole());
}

} // namespace pelto::test
