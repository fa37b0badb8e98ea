// English texts of the diagnostics pages and operations; appended to the main English table.
#include "../language_tables.hpp"

namespace talvex::tables {

const std::string_view kDiagnosticsEnglish = R"TABLE([String]
IDS_Diag_ViewTraffic=&Bus traffic
IDS_Diag_Title=Bus traffic
IDS_Diag_Sensor=Sensor
IDS_Diag_Function=Function
IDS_Diag_All=All
IDS_Diag_Pause=Pause
IDS_Diag_Clear=Clear
IDS_Diag_Export=Export CSV...
IDS_Diag_ExportDone=Frames exported:
IDS_Diag_ExportFailed=The file could not be written:
IDS_Diag_ExportNothing=No frames to export.
IDS_Diag_Frames=Frames shown:
IDS_Diag_Statistics=Link statistics per sensor
IDS_Diag_ColSeq=No.
IDS_Diag_ColTime=Time
IDS_Diag_ColDirection=Direction
IDS_Diag_ColOutcome=Outcome
IDS_Diag_ColResponse=Response (ms)
IDS_Diag_ColSummary=Content
IDS_Diag_ColBytes=Bytes (hex)
IDS_Diag_Request=Request
IDS_Diag_Response=Response
IDS_Diag_Outcome0=Sent
IDS_Diag_Outcome1=Send failed
IDS_Diag_Outcome2=Answer
IDS_Diag_Outcome3=Exception
IDS_Diag_Outcome4=CRC error
IDS_Diag_Outcome5=Wrong slave
IDS_Diag_Outcome6=Wrong function
IDS_Diag_Outcome7=Wrong byte count
IDS_Diag_Outcome8=Echo mismatch
IDS_Diag_Outcome9=Time-out
IDS_Diag_Outcome10=Truncated
IDS_Diag_Outcome11=Late
IDS_Diag_Outcome12=History stream
IDS_Diag_StatRequests=Requests
IDS_Diag_StatAnswers=Answers
IDS_Diag_StatTimeouts=Time-outs
IDS_Diag_StatCrc=CRC errors
IDS_Diag_StatOther=Other errors
IDS_Diag_StatRetries=Retries
IDS_Diag_StatExceptions=Exceptions
IDS_Diag_StatMin=Min (ms)
IDS_Diag_StatMedian=Median (ms)
IDS_Diag_StatP99=99th pct. (ms)
IDS_Diag_StatLastFailure=Last failure
IDS_Diag_TipNoTraffic=No traffic with this sensor yet
IDS_Diag_Fn1=read coils
IDS_Diag_Fn2=read discrete inputs
IDS_Diag_Fn3=read holding registers
IDS_Diag_Fn4=read input registers
IDS_Diag_Fn5=write single coil
IDS_Diag_Fn6=write single register
IDS_Diag_Fn15=write multiple coils
IDS_Diag_Fn16=write multiple registers
IDS_Diag_Ex1=illegal function
IDS_Diag_Ex2=illegal data address
IDS_Diag_Ex3=illegal data value
IDS_Diag_Ex4=slave device failure
IDS_Diag_Ex5=acknowledge
IDS_Diag_Ex6=slave device busy
IDS_Diag_Ex7=negative acknowledge
IDS_Diag_Ex8=memory parity error
IDS_Diag_Ex10=gateway path unavailable
IDS_Diag_Ex11=gateway target device failed to respond
IDS_Diag_FnOther=function 0x%1
IDS_Diag_ExOther=exception 0x%1
IDS_Diag_NoResponse=no response
IDS_Diag_UnexpectedLength=%1, unexpected length
IDS_Diag_Unreadable=unreadable
IDS_Diag_Exception=exception %1 (%2)
IDS_Diag_Written=written %1
IDS_Diag_OneRegister=1 register:
IDS_Diag_Registers=%1 registers:
IDS_Diag_OneBit=1 bit:
IDS_Diag_Bits=%1 bits:
IDS_Diag_BadCrc=%1, bad CRC
)TABLE";

}  // namespace talvex::tables
