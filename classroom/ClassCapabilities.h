// What this side of a class may do and sees, made once from the role where the class is made. Parts of the
// class ask for the one thing they decide on instead of asking who is on this side.
#pragma once

#include "classroom/ClassRole.h"

struct ClassCapabilities
{
    // Switches the students' microphone, pen, courseware clicks and camera, gives their cameras back on
    // leaving, sees their ids and the switches on their tiles, picks their tiles in the award mode.
    bool managesMembers = false;
    // Its page turns go to the class and it may lock the students' page turns; without it the zoom and page
    // buttons wait on the courseware, which follows the class's turns.
    bool turnsPagesForClass = false;
    // Switches the class between the courseware and the PDF and reports the material shown; without it the
    // switch button asks for the PDF.
    bool leadsClassMaterial = false;
    // Goes back to the page the class was left on when it re-enters.
    bool restoresPageOnReentry = false;
    // Has the tips panel beside the material, withdrawn while the material is not ready.
    bool usesTeachingTips = false;
    // The chat panel lists the class's students and offers the teacher's phrases.
    bool chatAddressesStudents = false;
    // Its own chat lines are headed in Chinese.
    bool chatsInChinese = false;
    // The tool bar's helpdesk button opens the board's helpdesk form.
    bool opensBoardHelpdesk = false;
    // Tests its own network when its reception turns poor.
    bool testsOwnNetwork = false;
    // Enlarges its own video for the class (its tile's enlarge button).
    bool enlargesOwnVideo = false;
    // Draws with the teacher's nine pens, not the student's seven.
    bool drawsWithAllPens = false;

    static ClassCapabilities forRole(ClassRole role)
    {
        const bool teacher = role == ClassRole::Teacher;
        ClassCapabilities c;
        c.managesMembers = teacher;
        c.turnsPagesForClass = teacher;
        c.leadsClassMaterial = teacher;
        c.restoresPageOnReentry = teacher;
        c.usesTeachingTips = teacher;
        c.chatAddressesStudents = teacher;
        c.chatsInChinese = !teacher;
        c.opensBoardHelpdesk = teacher;
        c.testsOwnNetwork = !teacher;
        c.enlargesOwnVideo = teacher;
        c.drawsWithAllPens = teacher;
        return c;
    }
};
