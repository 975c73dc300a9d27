// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The calculations behind the buttons, as functions of the field texts. Each
// writes its report to the session and throws a Failure when it fails; run
// them through Session::run.

#include "calc/forms/form_defaults.hpp"
#include "calc/calculations/session.hpp"

namespace morvanta {

// The equation solver of the main window: one to four equations.
void Calculation1(Session& session, const MainForm& form);

// Differentiation, integration and series windows.
void Calculation(Session& session, const ToolForm& form);
void Calculation_Inte(Session& session, const ToolForm& form);
void CalculationS(Session& session, const ToolForm& form);

}  // namespace morvanta
