// Keeps a line edit's placeholder lighter than its typed text, whatever colour its style sheet gives the text.
#pragma once

class QLineEdit;

// A style sheet's "color" paints the placeholder in the text's own colour, so an empty field would
// look filled in. From then on the placeholder is the text colour at half strength, as without a sheet,
// and stays so when the sheet or the skin changes.
void keepPlaceholderLighter(QLineEdit *edit);
