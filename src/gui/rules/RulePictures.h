#pragma once

#include <QIcon>

// The mark pictures B0..B14 as the rule grids, the editors and the message
// list show them.
namespace RulePictures {

// An empty icon for an index outside 0..14.
QIcon icon(int index);

} // namespace RulePictures
