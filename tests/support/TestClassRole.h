// The class role of the program's role as a test set it, for class windows a test makes itself.
#pragma once

#include "classroom/ClassRole.h"
#include "core/BuiltinSettings.h"

namespace pelto::test {

inline ClassRole programClassRole()
{
    return isStudentRole() ? ClassRole::Student : ClassRole::Teacher;
}

} // namespace pelto::test
