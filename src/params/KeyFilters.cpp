/*
 * Judges each character alone, so DecimalKeyFilter also passes a second point.
 */
#include "params/KeyFilters.h"

bool IntegerKeyFilter(char16_t key)
{
    return key == 8 || key == 13 || (key >= u'0' && key <= u'9');
}

bool DecimalKeyFilter(char16_t key)
{
    return IntegerKeyFilter(key) || key == u'.';
}
