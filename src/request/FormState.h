#pragma once
#include <string>

namespace zv {

// What the validation logic sees of the main window: the three field texts,
// the five checked states and the Validate button. The window binds its
// widgets to this record; tests and the command-line front end use it bare.
// Texts are UTF-8.
struct FormState {
    std::string JvFilenameEdit_XML;
    std::string ed_NameSpace;
    std::string fn_ShematXSD;

    bool cbh_GetFromXML = true;
    bool chb_noDek = false;
    bool xsd_1 = false;  // "MSXML6"
    bool xsd_2 = true;   // "IXMLDOM"
    bool xsd_3 = false;  // "Validate.dll"
    // The checks beyond the schema (what KSeF and the JPK gateway refuse or
    // question in a schema-valid file) run along with the method.
    bool chb_Kontrola = true;

    std::string b_Walidatuj_Caption = "Walidatuj";
    bool b_Walidatuj_Enabled = true;
};

}  // namespace zv
