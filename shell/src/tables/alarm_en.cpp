// English texts of the alarm list, the tree's alarm marks, notifications and thresholds; appended to
// the main English table.
#include "../language_tables.hpp"

namespace talvex::tables {

const std::string_view kAlarmEnglish = R"TABLE([String]
IDS_Alarm_Title=Alarms
IDS_Alarm_ColTime=Time
IDS_Alarm_ColSensor=Sensor
IDS_Alarm_ColKind=Alarm
IDS_Alarm_ColValue=Value
IDS_Alarm_ColThreshold=Threshold
IDS_Alarm_ColState=State
IDS_Alarm_ColBy=Acknowledged by
IDS_Alarm_Kind_h2=Hydrogen
IDS_Alarm_Kind_roc=Rate of change
IDS_Alarm_Kind_temp=Oil temperature
IDS_Alarm_Kind_status1=Sensor alarm 1
IDS_Alarm_Kind_status2=Sensor alarm 2
IDS_Alarm_Kind_status3=Sensor alarm 3
IDS_Alarm_Kind_noanswer=No answer
IDS_Alarm_StateActive=Active
IDS_Alarm_StateActiveAcked=Active, acknowledged
IDS_Alarm_StateCleared=Cleared, not acknowledged
IDS_Alarm_StateOver=Over
IDS_Alarm_Ack=Acknowledge
IDS_Alarm_AckAll=Acknowledge all
IDS_Alarm_Tip=In alarm: %1
IDS_Alarm_NotifyTitle=Alarm: sensor %1
IDS_Alarm_NotifyBody=%1: %2 (threshold %3), %4
IDS_Alarm_NotifyBodyNoThreshold=%1, %2
IDS_Alarm_ReadingThresholds=Reading alarm thresholds
IDS_Alarm_Thresholds=Alarm thresholds (empty: the sensor's own)
IDS_Alarm_ThresholdH2=Hydrogen (ppm)
IDS_Alarm_ThresholdRoc=Rate of change (ppm/day)
IDS_Alarm_ThresholdTemp=Oil temperature (degC)
IDS_Alarm_ThresholdNotSaved=Alarm thresholds not saved: %1
IDS_Alarm_ThresholdBad=Alarm thresholds: enter a number or leave the field empty.
)TABLE";

}  // namespace talvex::tables
