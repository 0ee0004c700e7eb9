/*
 * Gives ShowSearch an empty body: a call ignores its argument.
 */
#include "ui/QNSearchPage.h"

void QNSearchPage::ShowSearch(Search) {}
