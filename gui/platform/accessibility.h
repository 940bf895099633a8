#pragma once
// What assistive technology hears beyond a control's name: the value of a
// value label (its accessible description, "drift before channel 0: 11.5 %"),
// and for each page graph a summary of what it shows.

class QLabel;

namespace ui {

// Makes the page graphs describe themselves when asked; once per process.
void installGraphDescriptions();

// A label marked as a value label in the resource file (dynamic property
// "valueLabel", with "valueUnit" after the number) describes its text as
// "<accessible name>: <text> <unit>"; no description while it is empty.
void describeValue(QLabel* label);

}  // namespace ui
