// English texts of the calibration pages and operations; appended to the main English table.
#include "../language_tables.hpp"

namespace talvex::tables {

const std::string_view kCalibrationEnglish = R"TABLE([String]
IDS_Tab_Cal_RefNotWhole=Reference value: enter a whole number of PPM from 0 to 2147483647. Nothing was sent.
IDS_Tab_Cal_RefNotNumber=Reference value: enter a decimal number, for example 101.3. Nothing was sent.
IDS_Tab_Cal_RefPressureRange=Reference value: enter a pressure from 1 to 1000 KPa. Nothing was sent.
IDS_Tab_Cal_BadFlowSetpoint=Set Mass Flow: enter a whole number of mL/min from 0 to 1000. Nothing was sent.
IDS_Tab_Cal_WlessNoProgress=The wireless sensor has not moved on for three of its send intervals: calibration stopped. Please restart calibration steps.
IDS_Tab_Cal_WlessCancelled=Wireless calibration cancelled. Please restart calibration steps.
IDS_Tab_Cal_WlessCancel=Cancel
IDS_Tab_Cal_NotConfirmed=Calibration not confirmed: the sensor did not answer the calibrate command, so it may or may not have calibrated. Read the value again and calibrate again if needed.
IDS_Tab_Cal_WaitForValue=The wireless sensor has not sent its value yet. Wait until it is shown beside Read (Cal Progress moves meanwhile), then press Calibrate.
IDS_Tab_Cal_WlessStopped=Wireless calibration stopped: the port was closed or another sensor was selected. Please restart calibration steps.
IDS_Tab_Cal_Type=Calibration type:
IDS_Tab_Cal_Measured=Measured value:
IDS_Tab_Cal_Reference=Reference value:
IDS_Tab_Cal_MassFlow=Mass Flow：
IDS_Tab_Cal_FlowTemp=Temperature:
IDS_Cert_Title=Calibration certificate
IDS_Cert_Sensor=Sensor
IDS_Cert_SensorId=Sensor ID
IDS_Cert_Model=Model
IDS_Cert_Serial=Serial number
IDS_Cert_Board=PCB number
IDS_Cert_Core=Core number
IDS_Cert_Firmware=Firmware
IDS_Cert_Calibration=Calibration
IDS_Cert_Type=Type
IDS_Cert_Flow=Gas flow
IDS_Cert_Date=Date
IDS_Cert_Operator=Operator
IDS_Cert_Result=Result
IDS_Cert_Passed=Passed
IDS_Cert_Failed=Not passed
IDS_Cert_Points=Points
IDS_Cert_Point=Point
IDS_Cert_Reference=Reference
IDS_Cert_AsFound=As found
IDS_Cert_AsLeft=As left
IDS_Cert_None=-
IDS_Cert_Journal=Journal entries of the session
IDS_Cert_Operation=Operation
IDS_Cert_Registers=Registers written
IDS_Cert_Session=Session:
IDS_Cert_Button=Certificate...
IDS_Cert_SaveTitle=Save the calibration certificate
IDS_Cert_PdfFilter=PDF files (*.pdf)
IDS_Cert_Saved=Certificate saved: %1
IDS_Cert_NotSaved=The certificate could not be written: %1
)TABLE";

}  // namespace talvex::tables
