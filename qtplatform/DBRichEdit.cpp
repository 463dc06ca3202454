#include "DBRichEdit.h"
