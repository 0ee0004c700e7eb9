/*
 * Supplies the do-nothing ShowSearch for pages without their own.
 */
#include "search/QNSearchPage.h"

void QNSearchPage::ShowSearch(Search) {}
