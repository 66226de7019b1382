// Registers the classroom message records that typed signals carry, so that queued connections can copy them.
#pragma once

// Called once by the start-up's meta-type step, and by tests that queue these records.
void registerProtocolMetaTypes();
