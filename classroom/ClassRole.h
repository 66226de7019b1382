// Which side of a class this program takes. Chosen once, where the classroom container makes its class
// window; every part of the class reads it from the class session.
#pragma once

enum class ClassRole
{
    Student, // a student, and the supervisor who watches a class as one
    Teacher,
};
