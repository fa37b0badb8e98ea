// Chinese texts of the calibration pages and operations; appended to the main Chinese table.
#include "../language_tables.hpp"

namespace talvex::tables {

const std::string_view kCalibrationChinese = R"TABLE([String]
IDS_Tab_Cal_RefNotWhole=标准值：请输入 0 到 2147483647 之间的整数（PPM）。未发送任何数据。
IDS_Tab_Cal_RefNotNumber=标准值：请输入数字，例如 101.3。未发送任何数据。
IDS_Tab_Cal_RefPressureRange=标准值：请输入 1 到 1000 KPa 之间的压力。未发送任何数据。
IDS_Tab_Cal_BadFlowSetpoint=设定质量流量：请输入 0 到 1000 之间的整数（mL/min）。未发送任何数据。
IDS_Tab_Cal_WlessNoProgress=无线传感器在三个发送间隔内无进展：校准已停止。请重新执行校准步骤。
IDS_Tab_Cal_WlessCancelled=无线校准已取消。请重新执行校准步骤。
IDS_Tab_Cal_WlessCancel=取消
IDS_Tab_Cal_NotConfirmed=校准未确认：传感器没有应答校准命令，可能已校准，也可能没有。请重新读取数值，必要时再次校准。
IDS_Tab_Cal_WaitForValue=无线传感器尚未发来测量值。请等数值显示出来（其间校准进度会推进），再点击“校准”。
IDS_Tab_Cal_WlessStopped=无线校准已停止：串口已关闭或已选择其他传感器。请重新执行校准步骤。
IDS_Tab_Cal_Type=校准类型：
IDS_Tab_Cal_Measured=测量值：
IDS_Tab_Cal_Reference=标准值：
IDS_Tab_Cal_MassFlow=质量流量：
IDS_Tab_Cal_FlowTemp=温度：
IDS_Cert_Title=校准证书
IDS_Cert_Sensor=传感器
IDS_Cert_SensorId=传感器 ID
IDS_Cert_Model=型号
IDS_Cert_Serial=产品编号
IDS_Cert_Board=PCB 编号
IDS_Cert_Core=芯体编号
IDS_Cert_Firmware=固件版本
IDS_Cert_Calibration=校准
IDS_Cert_Type=类型
IDS_Cert_Flow=气体流量
IDS_Cert_Date=日期
IDS_Cert_Operator=操作人员
IDS_Cert_Result=结果
IDS_Cert_Passed=合格
IDS_Cert_Failed=不合格
IDS_Cert_Points=标定点
IDS_Cert_Point=点
IDS_Cert_Reference=参考值
IDS_Cert_AsFound=校准前
IDS_Cert_AsLeft=校准后
IDS_Cert_None=-
IDS_Cert_Journal=本次会话的日志记录
IDS_Cert_Operation=操作
IDS_Cert_Registers=写入的寄存器
IDS_Cert_Session=会话：
IDS_Cert_Button=证书…
IDS_Cert_SaveTitle=保存校准证书
IDS_Cert_PdfFilter=PDF 文件 (*.pdf)
IDS_Cert_Saved=证书已保存：%1
IDS_Cert_NotSaved=证书未能写入：%1
)TABLE";

}  // namespace talvex::tables
