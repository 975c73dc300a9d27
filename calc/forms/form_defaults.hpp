// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace morvanta {

// The texts of the main window's eleven fields, as typed.
struct MainForm {
  std::string EditBox11, EditBox12, EditBox21, EditBox22, EditBox31, EditBox32, EditBox41, EditBox42;
  std::string EditBox3, EditBox4, EditBox5;
  // The texts the main window starts with.
  static MainForm defaults();
};

enum class ToolKind { Differentiation, Integration, Series };

// The texts of one tool window's fields. The differentiation window has no
// EditBox5; its text is ignored there.
struct ToolForm {
  std::string EditBox1, EditBox3, EditBox4, EditBox5;
  static ToolForm defaults(ToolKind kind);
};

// The declaration list every form starts with: 23 letters, without e, i, n.
extern const char* const kDefaultDeclarations;

}  // namespace morvanta
