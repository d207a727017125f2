#pragma once
// What kestrane-cloud writes to its log. Values in its messages come from requests (a project's
// name, an object's name, a failure that quotes them); each control character is written as an
// escape ("\n", "\x1b", "\u2028"), so that no value can start a line of its own or steer the
// terminal.

#include <QString>
#include <QStringView>

namespace kestrane::cloud
{

// Control characters: C0, DEL, C1 and the line and paragraph separators.
bool isControlCharacter(QChar c);
bool containsControlCharacter(QStringView text);

// text with every control character escaped.
QString escapeControlCharacters(QStringView text);

// Makes every Qt message of the process one line on stderr, escaped as above.
void installLogHandler();

} // namespace kestrane::cloud
