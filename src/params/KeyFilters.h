#pragma once
// Key filters: whether a typed character may reach a field. Backspace (8), Enter (13)
// and the digits pass; the decimal filter passes "." as well. Everything else is
// discarded, control characters of shortcuts included.

bool IntegerKeyFilter(char16_t key);
bool DecimalKeyFilter(char16_t key);
