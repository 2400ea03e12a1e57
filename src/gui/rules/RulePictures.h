#pragma once

#include <QIcon>

// The mark pictures B0..B14 as the rule grids and editors show them.
namespace RulePictures {

// An empty icon for an index outside 0..14.
QIcon icon(int index);

} // namespace RulePictures
