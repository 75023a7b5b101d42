#pragma once

// Copies a zero-terminated string, terminator included; returns the destination.
char* lstrcpyA(char* destination, const char* source);
