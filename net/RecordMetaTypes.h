// Registers the response records that travel by value through queued signals and slots.
#pragma once

// Called once by the start-up's meta-type step, and by tests that queue these records.
void registerRecordMetaTypes();
