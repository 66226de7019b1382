// Reaches what a running class keeps inside its session and its video selection, for the tests that set a
// class up in the middle of its run.
#pragma once

#include "classroom/ClassSession.h"
#include "classroom/ClassTimers.h"
#include "classroom/ClassVideoSelection.h"

struct ClassProbe
{
    static ClassState &state(ClassSession &session) { return session.state(); }
    static ClassTimers::Clocks &clocks(ClassSession &session) { return session.timers()->m_clocks; }
    static void select(ClassVideoSelection &selection, WidgetVideoItem *item)
    {
        selection.m_selected = item;
        selection.m_selecting = item != nullptr;
    }
};
