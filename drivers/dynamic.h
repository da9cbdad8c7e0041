#pragma once

extern double tout;  // next output time, shared by both drivers
int dynamic();
int int_to_ss();
