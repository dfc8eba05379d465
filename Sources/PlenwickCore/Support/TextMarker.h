#pragma once
// PLENWICK_TEXT("…") writes an English text that is stored now and looked up later, when it is
// shown (a finding's title, a fact's label, a refusal's reason): it is the text itself, and it
// tells the catalogue check that the text is a key every catalogue must translate.

#include <QString>

#define PLENWICK_TEXT(text) QStringLiteral(text)
