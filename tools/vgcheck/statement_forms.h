// The scenario statements' argument forms, read by the checker for the count and the kinds of each
// statement's arguments.
#pragma once

#include <string>
#include <vector>

namespace vgcheck {

// One row of the statement reference: its keywords ("WAIT" or "WINDOWOPEN, OPENWINDOW") and the
// form of its arguments as the reference writes it ("`frames`", "none", "`V, "text" {, "text"}`").
struct StatementForm {
    const char* keywords;
    const char* form;
};
const std::vector<StatementForm>& StatementForms();

// What a form allows: at least `min` arguments and at most `max` (-1: any number); `kinds` holds
// for the leading arguments 's' (a quoted text), 'v' (a variable) or 'e' (an expression).
// `checked` is false for forms that are no list of arguments (IF, FOR, LABEL, macros, operators).
struct ArgumentRule {
    bool checked = false;
    int min = 0, max = -1;
    std::string kinds;
};
ArgumentRule RuleOfForm(const std::string& form);

}  // namespace vgcheck
