#pragma once
// Every callback name the resource file binds, one list for the program's
// stand-ins (the UI tests, the panel preview).

#include <array>

namespace korvalix {

inline constexpr std::array kCallbackNames{
    "CBF_MAINP",
    "CBF_INTERFACEP",
    "CBF_EditSelectSensor",
    "CBF_EditTemp",
    "CBF_ButtonCalcCurves",
    "CBF_ButtonCalcCalib",
    "CBF_LoadDataFile",
    "CBF_ButtonSaveEquation",
    "CBF_ButtonGetEquation",
    "CBF_ButtonResetCoeff",
    "CBF_ButtonSendCF",
    "CBF_ButtonConnect",
    "CBF_DispStatus",
    "CBF_TabData",
    "CBF_TabCalCurve",
    "CBF_Graph_Dat",
    "CBF_Graph_TL",
    "CBF_Graph_CC",
    "CBF_Graph_Comp",
    "CBF_EditPotence",
    "CBF_EditCommunicationProtocol",
    "CBF_EditSelectComPort",
    "CBF_EditSelectBaudrate",
    "CBF_StringIpAdress",
    "CBF_StringPortNumber",
    "CBF_ButtonTryToConnect",
    "CBF_ButtonAccept",
};

}  // namespace korvalix
