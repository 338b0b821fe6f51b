<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>BusScanDialog</name>
    <message>
        <source>扫描总线</source>
        <translation>Bus scan</translation>
    </message>
    <message>
        <source>站号</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>开始扫描</source>
        <translation>Start scan</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>站号 %1：类型 %2，电流等级 %3，版本 %4</source>
        <translation>Address %1: type %2, current class %3, revision %4</translation>
    </message>
    <message>
        <source>站号 %1：电流等级 %2（类型与版本未读出）</source>
        <translation>Address %1: current class %2 (type and revision not read)</translation>
    </message>
    <message>
        <source>正在扫描站号 %1（%2/%3）…</source>
        <translation>Scanning address %1 (%2/%3)…</translation>
    </message>
    <message>
        <source>选择站号范围，按“开始扫描”。</source>
        <translation>Choose the address range and press &quot;Start scan&quot;.</translation>
    </message>
    <message>
        <source>扫描完成，找到 %1 台驱动器</source>
        <translation>Scan complete, %1 drive(s) found</translation>
    </message>
    <message>
        <source>扫描已停止于站号 %1，找到 %2 台驱动器</source>
        <translation>Scan stopped at address %1, %2 drive(s) found</translation>
    </message>
    <message>
        <source>串口已关闭，扫描未完成，找到 %1 台驱动器</source>
        <translation>The port closed before the scan was complete, %1 drive(s) found</translation>
    </message>
    <message>
        <source>校验错</source>
        <translation>bad CRC</translation>
    </message>
    <message>
        <source>异常应答</source>
        <translation>exception</translation>
    </message>
    <message>
        <source>其他站号应答</source>
        <translation>reply from another address</translation>
    </message>
    <message>
        <source>；%1：%2</source>
        <translation>; %1: %2</translation>
    </message>
    <message>
        <source>。双击一台驱动器，设为终端号。</source>
        <translation>. Double-click a drive to make it the terminal number.</translation>
    </message>
    <message>
        <source>总线扫描</source>
        <translation>Bus scan</translation>
    </message>
</context>
<context>
    <name>CaptureFiles</name>
    <message>
        <source>单次</source>
        <translation>single</translation>
    </message>
    <message>
        <source>连续</source>
        <translation>continuous</translation>
    </message>
    <message>
        <source>无法创建文件夹</source>
        <translation>the folder cannot be created</translation>
    </message>
    <message>
        <source>触发记录 %1 保存失败：%2</source>
        <translation>Capture %1 not saved: %2</translation>
    </message>
</context>
<context>
    <name>CliNames</name>
    <message>
        <source>&apos;%1&apos; 含有该输入框不接受的字符</source>
        <translation>&apos;%1&apos; has characters the field does not take</translation>
    </message>
    <message>
        <source>&apos;%1&apos; 不是数值</source>
        <translation>&apos;%1&apos; is not a number</translation>
    </message>
    <message>
        <source>%1（允许范围 %2 ~ %3）</source>
        <translation>%1 (allowed range %2 ~ %3)</translation>
    </message>
    <message>
        <source>&apos;%1&apos; 不是驱动器提供的输入方式：%2</source>
        <translation>&apos;%1&apos; is not an input mode the drive offers: %2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; 不是以下之一：%2</source>
        <translation>&apos;%1&apos; is not one of: %2</translation>
    </message>
    <message>
        <source>%1（电流等级 %2）</source>
        <translation>%1 (current class %2)</translation>
    </message>
</context>
<context>
    <name>CliOptions</name>
    <message>
        <source>%1：&apos;%2&apos; 不是 %3 到 %4 之间的整数</source>
        <translation>%1: &apos;%2&apos; is not a whole number from %3 to %4</translation>
    </message>
    <message>
        <source>%1：&apos;%2&apos; 不是 %3 到 %4 之间的数</source>
        <translation>%1: &apos;%2&apos; is not a number from %3 to %4</translation>
    </message>
    <message>
        <source>未知选项 %1</source>
        <translation>unknown option %1</translation>
    </message>
    <message>
        <source>%1 需要一个值</source>
        <translation>%1 needs a value</translation>
    </message>
    <message>
        <source>%1 不带值</source>
        <translation>%1 takes no value</translation>
    </message>
    <message>
        <source>--baud：&apos;%1&apos; 不是 1200、2400、4800、9600、19200、38400、56000、57600、115200 之一</source>
        <translation>--baud: &apos;%1&apos; is not one of 1200, 2400, 4800, 9600, 19200, 38400, 56000, 57600, 115200</translation>
    </message>
    <message>
        <source>--lang：&apos;%1&apos; 不是 zh 或 en</source>
        <translation>--lang: &apos;%1&apos; is not zh or en</translation>
    </message>
    <message>
        <source>--period：&apos;%1&apos; 不是 0（尽快）或 %2 到 %3 之间的整数</source>
        <translation>--period: &apos;%1&apos; is not 0 (as fast as the line allows) or a whole number from %2 to %3</translation>
    </message>
    <message>
        <source>--since：&apos;%1&apos; 不是 2026-12-16 或 2026-12-16T08:30 这样的日期</source>
        <translation>--since: &apos;%1&apos; is not a date such as 2026-12-16 or 2026-12-16T08:30</translation>
    </message>
    <message>
        <source>未给出命令</source>
        <translation>no command given</translation>
    </message>
    <message>
        <source>未知命令 &apos;%1&apos;</source>
        <translation>unknown command &apos;%1&apos;</translation>
    </message>
    <message>
        <source>%1 不接受选项 %2</source>
        <translation>%1 takes no option %2</translation>
    </message>
    <message>
        <source>用法：espconfig-cli %1</source>
        <translation>usage: espconfig-cli %1</translation>
    </message>
    <message>
        <source>%1 需要 --port PATH|SIM</source>
        <translation>%1 needs --port PATH|SIM</translation>
    </message>
    <message>
        <source>journal 需要 --port PATH|SIM 或 --all</source>
        <translation>journal needs --port PATH|SIM, or --all</translation>
    </message>
    <message>
        <source>--from %1 大于 --to %2</source>
        <translation>--from %1 is above --to %2</translation>
    </message>
    <message>
        <source>--dry-run 不与 --verify 或 --save-eeprom 同用</source>
        <translation>--dry-run goes with neither --verify nor --save-eeprom</translation>
    </message>
    <message>
        <source>set：&apos;%1&apos; 不是 名称=值</source>
        <translation>set: &apos;%1&apos; is not NAME=VALUE</translation>
    </message>
    <message>
        <source>请运行 &apos;espconfig-cli --help&apos; 查看用法。</source>
        <translation>Try &apos;espconfig-cli --help&apos;.</translation>
    </message>
    <message>
        <source>--step：阶跃不能为 0</source>
        <translation>--step: the step cannot be 0</translation>
    </message>
    <message>
        <source>--from %1 不小于 --to %2</source>
        <translation>--from %1 is not below --to %2</translation>
    </message>
</context>
<context>
    <name>CliRun</name>
    <message>
        <source>没有名为 &apos;%1&apos; 的参数</source>
        <translation>no parameter named &apos;%1&apos;</translation>
    </message>
    <message>
        <source>&apos;%1&apos; 指多个参数</source>
        <translation>&apos;%1&apos; names more than one parameter</translation>
    </message>
    <message>
        <source>站号 %1</source>
        <translation>slave %1</translation>
    </message>
    <message>
        <source>%1：%2%</source>
        <translation>%1: %2%</translation>
    </message>
    <message>
        <source>已被 %1 中断</source>
        <translation>interrupted by %1</translation>
    </message>
    <message>
        <source>%1 无法写入：%2</source>
        <translation>cannot write %1: %2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; 是只读的：它由驱动器报告</source>
        <translation>&apos;%1&apos; is read-only: the drive reports it</translation>
    </message>
    <message>
        <source>set 不设置 &apos;%1&apos;（set --list 列出它设置的名称）</source>
        <translation>set does not set &apos;%1&apos; (set --list lists the names it sets)</translation>
    </message>
    <message>
        <source>未尝试：运行已被 %1 中断</source>
        <translation>not tried: the run was interrupted by %1</translation>
    </message>
    <message>
        <source>未尝试：串口已关闭</source>
        <translation>not tried: the port is closed</translation>
    </message>
    <message>
        <source>读取全部参数没有收到有效应答</source>
        <translation>no valid reply to the full read</translation>
    </message>
    <message>
        <source>驱动器类型 %1 不是本程序支持的类型</source>
        <translation>drive type %1 is not one this program configures</translation>
    </message>
    <message>
        <source>校验：%1 %2：文件 %3，驱动器 %4 %5</source>
        <translation>verify: %1 %2: file %3, drive %4 %5</translation>
    </message>
    <message>
        <source>已写入 %1/%1 项，回读与校验未进行</source>
        <translation>%1/%1 items written; the read back and the verify did not run</translation>
    </message>
    <message>
        <source>下载后回读没有收到有效应答</source>
        <translation>no valid reply to the read back after the download</translation>
    </message>
    <message>
        <source>站号 %1：正在记录到 %2，共 %3 秒（Ctrl+C 结束）</source>
        <translation>slave %1: recording to %2 for %3 s (Ctrl+C ends it)</translation>
    </message>
    <message>
        <source>修改记录未启用：%1</source>
        <translation>the change journal is off: %1</translation>
    </message>
    <message>
        <source>扫描在地址 %1 之后停止</source>
        <translation>scan stopped after address %1</translation>
    </message>
    <message>
        <source>站号 %1：%2</source>
        <translation>slave %1: %2</translation>
    </message>
    <message>
        <source>运行已被 %1 中断</source>
        <translation>interrupted by %1</translation>
    </message>
    <message>
        <source>最快</source>
        <translation>Fastest</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
</context>
<context>
    <name>Compare</name>
    <message>
        <source>未能读取驱动器</source>
        <translation>Could not read the drive</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>单位</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>文件值</source>
        <translation>File value</translation>
    </message>
    <message>
        <source>驱动器值</source>
        <translation>Drive value</translation>
    </message>
    <message>
        <source>不同</source>
        <translation>Differs</translation>
    </message>
    <message>
        <source>不比较</source>
        <translation>Not compared</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>比较结果 %1 保存失败：%2</source>
        <translation>Could not save the comparison %1: %2</translation>
    </message>
</context>
<context>
    <name>Conversions</name>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>&apos;%1&apos; is not a valid integer value</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid floating point value</source>
        <translation>&apos;%1&apos; is not a valid floating point value</translation>
    </message>
</context>
<context>
    <name>Download</name>
    <message>
        <source>下载中断：已写入 %1/%2 项，驱动器参数不完整，请重新下载</source>
        <translation>Download interrupted: %1/%2 items written, the drive&apos;s parameters are incomplete. Please download again</translation>
    </message>
</context>
<context>
    <name>DownloadChecks</name>
    <message>
        <source>参数文件的驱动器类型 %1 不是本程序支持的类型，未下载</source>
        <translation>The parameter file&apos;s drive type %1 is not one this program supports; nothing was downloaded</translation>
    </message>
    <message>
        <source>参数文件的驱动器类型 %1 与驱动器的类型 %2 不符，未下载</source>
        <translation>The parameter file&apos;s drive type %1 is not the drive&apos;s type %2; nothing was downloaded</translation>
    </message>
    <message>
        <source>参数文件中的增益和电流全部为 0，未下载</source>
        <translation>Every gain and current in the parameter file is 0; nothing was downloaded</translation>
    </message>
</context>
<context>
    <name>DriveSession</name>
    <message>
        <source>请先读取驱动器参数</source>
        <translation>Please read the drive&apos;s parameters first</translation>
    </message>
    <message>
        <source>请连接伺服驱动器，并选择与之相连的串口打开!</source>
        <translation>Please connect the servo drive, then choose and open the serial port it is connected to!</translation>
    </message>
    <message>
        <source>监视已停止：串口已关闭</source>
        <translation>Monitoring stopped: the serial port was closed</translation>
    </message>
    <message>
        <source>监视已停止：串口已断开</source>
        <translation>Monitoring stopped: the serial port was disconnected</translation>
    </message>
    <message>
        <source>串口已断开：%1</source>
        <translation>The serial port was disconnected: %1</translation>
    </message>
    <message>
        <source>峰值电流</source>
        <translation>Peak current</translation>
    </message>
    <message>
        <source>持续电流</source>
        <translation>Continuous current</translation>
    </message>
    <message>
        <source>%1 %2 A，允许范围 %3 ~ %4 A</source>
        <translation>%1 %2 A, allowed range %3 ~ %4 A</translation>
    </message>
    <message>
        <source>参数文件中有超出允许范围的数值，未下载：</source>
        <translation>The parameter file holds values out of the allowed range; nothing was downloaded:</translation>
    </message>
    <message>
        <source>未能读取分段速度</source>
        <translation>Could not read the segment speeds</translation>
    </message>
    <message>
        <source>该修改之前的值未知，未撤销</source>
        <translation>The value before this change is unknown: not undone</translation>
    </message>
    <message>
        <source>该参数已被其他操作修改，未撤销</source>
        <translation>This parameter has been changed by something else since: not undone</translation>
    </message>
</context>
<context>
    <name>ECommsError</name>
    <message>
        <source>当前用户无权使用串口：请将用户加入 dialout 组（sudo usermod -aG dialout 用户名），然后注销并重新登录。</source>
        <translation>The current user may not use the serial port: add the user to the dialout group (sudo usermod -aG dialout USERNAME), then log out and in again.</translation>
    </message>
</context>
<context>
    <name>EepromState</name>
    <message>
        <source>恢复默认：全部参数</source>
        <translation>Defaults restored: all parameters</translation>
    </message>
    <message>
        <source>寄存器 %1：%2</source>
        <translation>Register %1: %2</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>EntryFields</name>
    <message>
        <source>输入值超出范围，允许范围 %1 ~ %2</source>
        <translation>Value out of range, allowed range %1 ~ %2</translation>
    </message>
    <message>
        <source>最大保护电流10A</source>
        <translation>Maximum protection current 10 A</translation>
    </message>
    <message>
        <source>最大保护电流20A</source>
        <translation>Maximum protection current 20 A</translation>
    </message>
</context>
<context>
    <name>FrequencyGroup</name>
    <message>
        <source>频率响应</source>
        <translation>Frequency response</translation>
    </message>
    <message>
        <source>从 (Hz)</source>
        <translation>From (Hz)</translation>
    </message>
    <message>
        <source>到 (Hz)</source>
        <translation>To (Hz)</translation>
    </message>
    <message>
        <source>点数</source>
        <translation>Points</translation>
    </message>
    <message>
        <source>平均 (rpm)</source>
        <translation>Mean (rpm)</translation>
    </message>
    <message>
        <source>幅值 (rpm)</source>
        <translation>Amplitude (rpm)</translation>
    </message>
    <message>
        <source>开始频率响应测试</source>
        <translation>Start frequency response</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>频率 (Hz)</source>
        <translation>Frequency (Hz)</translation>
    </message>
    <message>
        <source>增益 (dB)</source>
        <translation>Gain (dB)</translation>
    </message>
    <message>
        <source>相位 (°)</source>
        <translation>Phase (°)</translation>
    </message>
    <message>
        <source>导出…</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>线路上限 %1 Hz</source>
        <translation>Line limit %1 Hz</translation>
    </message>
    <message>
        <source>离开了页面</source>
        <translation>left the page</translation>
    </message>
    <message>
        <source>实线：增益 (dB，左轴)</source>
        <translation>Solid: gain (dB, left axis)</translation>
    </message>
    <message>
        <source>虚线：相位 (°，右轴)</source>
        <translation>Dashed: phase (°, right axis)</translation>
    </message>
</context>
<context>
    <name>FrequencyRunText</name>
    <message>
        <source>频率 (Hz)</source>
        <translation>Frequency (Hz)</translation>
    </message>
    <message>
        <source>增益 (dB)</source>
        <translation>Gain (dB)</translation>
    </message>
    <message>
        <source>相位 (°)</source>
        <translation>Phase (°)</translation>
    </message>
    <message>
        <source>相干</source>
        <translation>Coherence</translation>
    </message>
    <message>
        <source>Vp=%1  Vi=%2  (%3)</source>
        <translation>Vp=%1  Vi=%2  (%3)</translation>
    </message>
    <message>
        <source>带宽 %1 Hz，峰值 %2 dB @ %3 Hz</source>
        <translation>Bandwidth %1 Hz, peak %2 dB at %3 Hz</translation>
    </message>
    <message>
        <source>带宽超出测量范围</source>
        <translation>Bandwidth beyond the measured range</translation>
    </message>
    <message>
        <source>增益在最低频率已低于 -3 dB</source>
        <translation>The gain is below -3 dB at the lowest frequency already</translation>
    </message>
    <message>
        <source>没有有效的测量点</source>
        <translation>No point measured</translation>
    </message>
    <message>
        <source>跳过：高于采样率的五分之一</source>
        <translation>skipped: above a fifth of the sample rate</translation>
    </message>
    <message>
        <source>样本不足</source>
        <translation>too few samples</translation>
    </message>
    <message>
        <source>速度指令未变化</source>
        <translation>the speed command did not move</translation>
    </message>
</context>
<context>
    <name>FrequencyTest</name>
    <message>
        <source>输入模式 %1</source>
        <translation>Input mode %1</translation>
    </message>
    <message>
        <source>频率响应测试（输入模式、心跳时间、加减速时间、内部给定速度）</source>
        <translation>Frequency response test (input mode, heartbeat time, accel/decel times, internal speed)</translation>
    </message>
    <message>
        <source>站号无效</source>
        <translation>Invalid terminal number</translation>
    </message>
    <message>
        <source>串口已关闭</source>
        <translation>The port was closed</translation>
    </message>
    <message>
        <source>请先停止监视：频率响应测试需要独占串口的后台通道</source>
        <translation>Stop the monitor first: the frequency response test needs the line&apos;s background lane to itself</translation>
    </message>
    <message>
        <source>正在关闭，借用的参数正在写回</source>
        <translation>Closing: the borrowed parameters are being written back</translation>
    </message>
    <message>
        <source>幅值须大于 0 rpm</source>
        <translation>The amplitude must be above 0 rpm</translation>
    </message>
    <message>
        <source>平均速度 ± 幅值须在 ±%1 rpm（最高转速）之内</source>
        <translation>The mean speed ± the amplitude must be within ±%1 rpm (the speed limit)</translation>
    </message>
    <message>
        <source>点数须在 %1..%2 之间</source>
        <translation>The points must be within %1..%2</translation>
    </message>
    <message>
        <source>频率范围须从大于 0 的起始频率到更高的终止频率</source>
        <translation>The band must run from a frequency above 0 to a higher one</translation>
    </message>
    <message>
        <source>心跳时间须在 0..%1 ms 之间</source>
        <translation>The heartbeat time must be within 0..%1 ms</translation>
    </message>
    <message>
        <source>频率响应测试将向驱动器写入：</source>
        <translation>The frequency response test will write to the drive:</translation>
    </message>
    <message>
        <source>输入模式 → 速度内部给定 (%1)</source>
        <translation>Input mode → internal speed setpoint (%1)</translation>
    </message>
    <message>
        <source>心跳时间 → %1 ms</source>
        <translation>Heartbeat time → %1 ms</translation>
    </message>
    <message>
        <source>内部给定速度 → %1 rpm，稳定后加速时间 → 0，减速时间 → 0</source>
        <translation>Internal speed → %1 rpm; once steady, accel time → 0, decel time → 0</translation>
    </message>
    <message>
        <source>内部给定速度 → %1 ± %2 rpm 的正弦，%3 Hz 到 %4 Hz，%5 个频率点</source>
        <translation>Internal speed → a sine of %1 ± %2 rpm, %3 Hz to %4 Hz, %5 frequencies</translation>
    </message>
    <message>
        <source>心跳为 0：通信中断时电机不会停止</source>
        <translation>Heartbeat 0: the motor will not stop if communication is lost</translation>
    </message>
    <message>
        <source>结束后恢复：%1 %2 rpm</source>
        <translation>Restored at the end: %1 %2 rpm</translation>
    </message>
    <message>
        <source>结束后恢复：%1 (%2)，内部给定速度 %3 rpm</source>
        <translation>Restored at the end: %1 (%2), internal speed setpoint %3 rpm</translation>
    </message>
    <message>
        <source>心跳时间 %1 ms，加速时间 %2 s，减速时间 %3 s；不保存到 EEPROM。</source>
        <translation>heartbeat time %1 ms, accel time %2 s, decel time %3 s; nothing is saved to EEPROM.</translation>
    </message>
    <message>
        <source>电机将会转动。</source>
        <translation>The motor will turn.</translation>
    </message>
    <message>
        <source>用户停止</source>
        <translation>stopped by the user</translation>
    </message>
    <message>
        <source>驱动器的应答不完整</source>
        <translation>The drive&apos;s reply was incomplete</translation>
    </message>
    <message>
        <source>已取消，未写入任何值</source>
        <translation>Cancelled, nothing was written</translation>
    </message>
    <message>
        <source>速度未能稳定</source>
        <translation>The speed did not settle</translation>
    </message>
    <message>
        <source>驱动器拒绝了读取：%1</source>
        <translation>The drive refused the read: %1</translation>
    </message>
    <message>
        <source>驱动器无应答</source>
        <translation>The drive does not answer</translation>
    </message>
    <message>
        <source>通信中断</source>
        <translation>Communication lost</translation>
    </message>
    <message>
        <source>频率响应测试已中止：内部给定置 0，写回原值</source>
        <translation>Frequency response test aborted: internal setpoint to 0, former values written back</translation>
    </message>
    <message>
        <source>频率响应测试已中止</source>
        <translation>Frequency response test aborted</translation>
    </message>
    <message>
        <source>%1：原值未能写回，心跳时间为 0，驱动器不会自行停下</source>
        <translation>%1: the former values could not be written back; with a heartbeat time of 0 the drive will not stop by itself</translation>
    </message>
    <message>
        <source>%1：原值未能写回，驱动器收不到请求 %2 ms 后由心跳把内部给定置 0</source>
        <translation>%1: the former values could not be written back; after %2 ms without a request the heartbeat sets the internal setpoint to 0</translation>
    </message>
    <message>
        <source>测得 %1/%2 点</source>
        <translation>%1/%2 points measured</translation>
    </message>
    <message>
        <source>%1 点高于采样率 (%2 次/秒) 的五分之一，已跳过</source>
        <translation>%1 points above a fifth of the sample rate (%2 a second) skipped</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>已中止：%1</source>
        <translation>Aborted: %1</translation>
    </message>
    <message>
        <source>测试完成，原值已写回：%1</source>
        <translation>Test done, former values written back: %1</translation>
    </message>
    <message>
        <source>读取驱动器的原值…</source>
        <translation>Reading the drive&apos;s present values…</translation>
    </message>
    <message>
        <source>等待确认…</source>
        <translation>Waiting for confirmation…</translation>
    </message>
    <message>
        <source>写入测试设置…</source>
        <translation>Writing the test settings…</translation>
    </message>
    <message>
        <source>等待速度稳定在 %1 rpm…</source>
        <translation>Waiting for the speed to settle at %1 rpm…</translation>
    </message>
    <message>
        <source>第 %1/%2 点 %3 Hz</source>
        <translation>Point %1/%2, %3 Hz</translation>
    </message>
    <message>
        <source>写回原值…</source>
        <translation>Writing the former values back…</translation>
    </message>
</context>
<context>
    <name>InputModes</name>
    <message>
        <source>电流内部给定</source>
        <translation>Current internal</translation>
    </message>
    <message>
        <source>电流PWM输入</source>
        <translation>Current PWM</translation>
    </message>
    <message>
        <source>力矩模拟输入</source>
        <translation>Torque analog</translation>
    </message>
    <message>
        <source>速度IO给定</source>
        <translation>Speed I/O</translation>
    </message>
    <message>
        <source>速度内部给定</source>
        <translation>Speed internal</translation>
    </message>
    <message>
        <source>速度PWM输入</source>
        <translation>Speed PWM</translation>
    </message>
    <message>
        <source>速度模拟输入</source>
        <translation>Speed analog</translation>
    </message>
</context>
<context>
    <name>Journal</name>
    <message>
        <source>未打开</source>
        <translation>not opened</translation>
    </message>
    <message>
        <source>无法创建文件夹 %1</source>
        <translation>cannot create the folder %1</translation>
    </message>
    <message>
        <source>没有 SQLite 数据库驱动</source>
        <translation>no SQLite database driver</translation>
    </message>
    <message>
        <source>无法写入：%1</source>
        <translation>cannot write: %1</translation>
    </message>
    <message>
        <source>数据库被其他程序占用</source>
        <translation>the database is held by another program</translation>
    </message>
</context>
<context>
    <name>JournalRows</name>
    <message>
        <source>输入框</source>
        <translation>entry field</translation>
    </message>
    <message>
        <source>配置对话框</source>
        <translation>configuration dialog</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>undo</translation>
    </message>
    <message>
        <source>命令行</source>
        <translation>command line</translation>
    </message>
    <message>
        <source>下载 %1</source>
        <translation>download %1</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>参数</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>修改前 → 修改后</source>
        <translation>Before → after</translation>
    </message>
    <message>
        <source>来源</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>已保存</source>
        <translation>Saved</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>修改记录 %1 保存失败：%2</source>
        <translation>Saving the change journal to %1 failed: %2</translation>
    </message>
    <message>
        <source>阶跃测试</source>
        <translation>step test</translation>
    </message>
</context>
<context>
    <name>LiveMonitor</name>
    <message>
        <source>监视已停止：驱动器无应答</source>
        <translation>Monitoring stopped: the drive does not answer</translation>
    </message>
    <message>
        <source>监视：%1 次读取，丢失 %2，错误 %3</source>
        <translation>Monitor: %1 reads, %2 missed, %3 errors</translation>
    </message>
    <message>
        <source>接收校验错</source>
        <translation>Receive checksum error</translation>
    </message>
    <message>
        <source>监视已停止：驱动器拒绝了请求（异常码 %1）</source>
        <translation>Monitoring stopped: the drive refused the request (exception code %1)</translation>
    </message>
    <message>
        <source>监视已停止：接收校验错</source>
        <translation>Monitoring stopped: receive checksum error</translation>
    </message>
    <message>
        <source>监视已停止：应答来自其他站号</source>
        <translation>Monitoring stopped: reply from another slave address</translation>
    </message>
    <message>
        <source>应答来自其他站号</source>
        <translation>Reply from another slave address</translation>
    </message>
    <message>
        <source>（%1）</source>
        <translation> (%1)</translation>
    </message>
</context>
<context>
    <name>ModbusFrames</name>
    <message>
        <source>非法功能码</source>
        <translation>illegal function</translation>
    </message>
    <message>
        <source>非法数据地址</source>
        <translation>illegal data address</translation>
    </message>
    <message>
        <source>非法数据值</source>
        <translation>illegal data value</translation>
    </message>
    <message>
        <source>从站设备故障</source>
        <translation>slave device failure</translation>
    </message>
    <message>
        <source>未知异常</source>
        <translation>unknown exception</translation>
    </message>
</context>
<context>
    <name>ModbusLink</name>
    <message>
        <source>终端号 &apos;%1&apos; 不是有效的整数</source>
        <translation>Slave address &apos;%1&apos; is not a valid integer</translation>
    </message>
    <message>
        <source>终端号必须在1到247之间</source>
        <translation>The slave address must be between 1 and 247</translation>
    </message>
    <message>
        <source>通信超时</source>
        <translation>Communication timeout</translation>
    </message>
    <message>
        <source>接收校验错</source>
        <translation>Receive checksum error</translation>
    </message>
    <message>
        <source>返回帧格式错误!</source>
        <translation>Malformed reply frame!</translation>
    </message>
    <message>
        <source>驱动器拒绝了请求：%1 (异常码 %2)</source>
        <translation>The drive refused the request: %1 (exception code %2)</translation>
    </message>
</context>
<context>
    <name>ModeDialog</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
</context>
<context>
    <name>ModeEntries</name>
    <message>
        <source>速度换算系数为0，请先读取驱动器参数</source>
        <translation>The speed scale is 0: please read the drive&apos;s parameters first</translation>
    </message>
    <message>
        <source>输入值超出范围，允许范围 %1 ~ %2</source>
        <translation>Value out of range, allowed range %1 ~ %2</translation>
    </message>
</context>
<context>
    <name>Monitor</name>
    <message>
        <source>给定速度</source>
        <translation>Set speed</translation>
    </message>
    <message>
        <source>反馈速度</source>
        <translation>Actual speed</translation>
    </message>
    <message>
        <source>反馈电流</source>
        <translation>Feedback current</translation>
    </message>
    <message>
        <source>母线电压</source>
        <translation>Bus voltage</translation>
    </message>
    <message>
        <source>模拟输入电压</source>
        <translation>Analog voltage</translation>
    </message>
    <message>
        <source>PWM输入占空比</source>
        <translation>PWM duty</translation>
    </message>
</context>
<context>
    <name>MonitorCsv</name>
    <message>
        <source>CSV文件 %1 保存失败：%2</source>
        <translation>Could not save the CSV file %1: %2</translation>
    </message>
    <message>
        <source>记录文件 %1 无法写入：%2</source>
        <translation>Cannot write the recording %1: %2</translation>
    </message>
    <message>
        <source>记录文件 %1 写入失败，记录已停止：%2</source>
        <translation>Writing the recording %1 failed; recording stopped: %2</translation>
    </message>
</context>
<context>
    <name>MonitorPage</name>
    <message>
        <source>监视</source>
        <translation>Monitor</translation>
    </message>
    <message>
        <source>开始监视</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>周期：</source>
        <translation>Period:</translation>
    </message>
    <message>
        <source>最快</source>
        <translation>Fastest</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>回到最新</source>
        <translation>Latest</translation>
    </message>
    <message>
        <source>清除标记</source>
        <translation>Clear marks</translation>
    </message>
    <message>
        <source>记录到文件…</source>
        <translation>Record to file…</translation>
    </message>
    <message>
        <source>导出CSV…</source>
        <translation>Export CSV…</translation>
    </message>
    <message>
        <source>右键单击曲线放置标记</source>
        <translation>Right-click the plot to place a mark</translation>
    </message>
    <message>
        <source>时间 (s)</source>
        <translation>Time (s)</translation>
    </message>
    <message>
        <source>停止监视</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>记录到文件</source>
        <translation>Record to file</translation>
    </message>
    <message>
        <source>停止记录</source>
        <translation>Stop recording</translation>
    </message>
    <message>
        <source>导出CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>标记%1 %2 s</source>
        <translation>Mark %1 %2 s</translation>
    </message>
    <message>
        <source>Δt %1 s</source>
        <translation>Δt %1 s</translation>
    </message>
    <message>
        <source>霍尔信号 %1</source>
        <translation>Hall %1</translation>
    </message>
    <message>
        <source>%1 次/秒（线路极限 %2）  丢失 %3</source>
        <translation>%1/s (line limit %2)  lost %3</translation>
    </message>
    <message>
        <source>没有可导出的监视数据</source>
        <translation>No monitor data to export</translation>
    </message>
    <message>
        <source>适应窗口</source>
        <translation>Fit view</translation>
    </message>
    <message>
        <source>寄存器 %1</source>
        <translation>Register %1</translation>
    </message>
    <message>
        <source>写入 %1 s</source>
        <translation>Written at %1 s</translation>
    </message>
    <message>
        <source>任一报警</source>
        <translation>Any alarm</translation>
    </message>
    <message>
        <source>报警位…</source>
        <translation>Alarm bit…</translation>
    </message>
    <message>
        <source>输入变化…</source>
        <translation>Input edge…</translation>
    </message>
    <message>
        <source>通道越限…</source>
        <translation>Level…</translation>
    </message>
    <message>
        <source>上升</source>
        <translation>Rising</translation>
    </message>
    <message>
        <source>下降</source>
        <translation>Falling</translation>
    </message>
    <message>
        <source>任一</source>
        <translation>Either</translation>
    </message>
    <message>
        <source>触发前</source>
        <translation>Pre</translation>
    </message>
    <message>
        <source>触发后</source>
        <translation>Post</translation>
    </message>
    <message>
        <source>单次</source>
        <translation>Single</translation>
    </message>
    <message>
        <source>连续</source>
        <translation>Continuous</translation>
    </message>
    <message>
        <source>保存位置…</source>
        <translation>Save to…</translation>
    </message>
    <message>
        <source>触发记录</source>
        <translation>Captures</translation>
    </message>
    <message>
        <source>另存为…</source>
        <translation>Save as…</translation>
    </message>
    <message>
        <source>取消触发</source>
        <translation>Disarm</translation>
    </message>
    <message>
        <source>准备触发</source>
        <translation>Arm</translation>
    </message>
    <message>
        <source>触发于 %1（%2），%3 s 后完成</source>
        <translation>Triggered at %1 (%2), complete in %3 s</translation>
    </message>
    <message>
        <source>等待触发…</source>
        <translation>Waiting for trigger…</translation>
    </message>
    <message>
        <source>触发记录的保存位置</source>
        <translation>Folder for captures</translation>
    </message>
    <message>
        <source>已保存 %1</source>
        <translation>Saved %1</translation>
    </message>
    <message>
        <source>图片 %1 保存失败：%2</source>
        <translation>Picture %1 not saved: %2</translation>
    </message>
    <message>
        <source>%1  %2  前 %3 / 后 %4</source>
        <translation>%1  %2  before %3 / after %4</translation>
    </message>
    <message>
        <source>（未保存）</source>
        <translation> (not saved)</translation>
    </message>
    <message>
        <source>另存触发记录</source>
        <translation>Save capture as</translation>
    </message>
    <message>
        <source>触发后时间 (s)</source>
        <translation>Time after trigger (s)</translation>
    </message>
    <message>
        <source>无法生成图片</source>
        <translation>the picture cannot be drawn</translation>
    </message>
    <message>
        <source>触发记录仍在内存中，可用“另存为…”保存到别处。</source>
        <translation>The capture is still in memory: &quot;Save as…&quot; can save it elsewhere.</translation>
    </message>
    <message>
        <source>触发记录的保存</source>
        <translation>Saving captures</translation>
    </message>
    <message>
        <source>有 %1 个触发记录未能保存，关闭后将丢失。</source>
        <translation>%1 capture(s) could not be saved and will be lost on closing.</translation>
    </message>
    <message>
        <source>保存…</source>
        <translation>Save…</translation>
    </message>
    <message>
        <source>直接关闭</source>
        <translation>Close without saving</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>MonitorTrigger</name>
    <message>
        <source>上升</source>
        <translation>rising</translation>
    </message>
    <message>
        <source>下降</source>
        <translation>falling</translation>
    </message>
    <message>
        <source>任一</source>
        <translation>either</translation>
    </message>
    <message>
        <source>任一报警</source>
        <translation>Any alarm</translation>
    </message>
    <message>
        <source>报警位 %1</source>
        <translation>Alarm bit %1</translation>
    </message>
    <message>
        <source>输入变化 %1 %2</source>
        <translation>Input change %1 %2</translation>
    </message>
    <message>
        <source>通道越限 %1 %2 %3</source>
        <translation>Channel level %1 %2 %3</translation>
    </message>
    <message>
        <source>报警：%1</source>
        <translation>Alarm: %1</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>输入：%1 %2</source>
        <translation>Input: %1 %2</translation>
    </message>
    <message>
        <source>越限：%1 %2 %3</source>
        <translation>Level: %1 %2 %3</translation>
    </message>
</context>
<context>
    <name>ParameterFile</name>
    <message>
        <source>参数文件 %1 保存失败：%2</source>
        <translation>Could not save the parameter file %1: %2</translation>
    </message>
    <message>
        <source>参数文件 %1 装载失败：%2</source>
        <translation>Could not load the parameter file %1: %2</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>the file does not exist</translation>
    </message>
    <message>
        <source>不是普通文件</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>文件长度为 %1 字节，参数文件应为 %2 字节</source>
        <translation>the file has %1 bytes, a parameter file has %2 bytes</translation>
    </message>
    <message>
        <source>文件在读取时被截短</source>
        <translation>the file was truncated while it was read</translation>
    </message>
</context>
<context>
    <name>ParameterRows</name>
    <message>
        <source>未定义（%1）</source>
        <translation>Undefined (%1)</translation>
    </message>
    <message>
        <source>驱动器标识</source>
        <translation>Drive identity</translation>
    </message>
    <message>
        <source>电流增益</source>
        <translation>Current P gain</translation>
    </message>
    <message>
        <source>电流积分</source>
        <translation>Current I gain</translation>
    </message>
    <message>
        <source>峰值电流</source>
        <translation>Peak current</translation>
    </message>
    <message>
        <source>持续电流</source>
        <translation>Continuous current</translation>
    </message>
    <message>
        <source>IIT时间</source>
        <translation>I2t time</translation>
    </message>
    <message>
        <source>反馈电流</source>
        <translation>Feedback current</translation>
    </message>
    <message>
        <source>电源电压</source>
        <translation>Supply voltage</translation>
    </message>
    <message>
        <source>速度比例</source>
        <translation>Speed P gain</translation>
    </message>
    <message>
        <source>速度积分</source>
        <translation>Speed I gain</translation>
    </message>
    <message>
        <source>给定速度</source>
        <translation>Set speed</translation>
    </message>
    <message>
        <source>反馈速度</source>
        <translation>Actual speed</translation>
    </message>
    <message>
        <source>霍尔信号</source>
        <translation>Hall signals</translation>
    </message>
    <message>
        <source>驱动器类型</source>
        <translation>Drive type</translation>
    </message>
    <message>
        <source>报警信息</source>
        <translation>Alarms</translation>
    </message>
    <message>
        <source>模拟输入5V对应速度</source>
        <translation>Speed at 5 V analog input</translation>
    </message>
    <message>
        <source>内部给定速度</source>
        <translation>Internal set speed</translation>
    </message>
    <message>
        <source>霍尔传感器</source>
        <translation>Hall sensors</translation>
    </message>
    <message>
        <source>电机极对数</source>
        <translation>Pole pairs</translation>
    </message>
    <message>
        <source>输入选择</source>
        <translation>Input mode</translation>
    </message>
    <message>
        <source>速度限制</source>
        <translation>Speed limit</translation>
    </message>
    <message>
        <source>加速时间</source>
        <translation>Acceleration time</translation>
    </message>
    <message>
        <source>减速时间</source>
        <translation>Deceleration time</translation>
    </message>
    <message>
        <source>保留</source>
        <translation>Reserved</translation>
    </message>
    <message>
        <source>心跳时间</source>
        <translation>Heartbeat</translation>
    </message>
    <message>
        <source>内部给定力矩电流</source>
        <translation>Internal torque current</translation>
    </message>
    <message>
        <source>模拟输入5V对应力矩电流</source>
        <translation>Torque current at 5 V analog input</translation>
    </message>
    <message>
        <source>模拟输入电压</source>
        <translation>Analog input voltage</translation>
    </message>
    <message>
        <source>使能信号</source>
        <translation>Enable input</translation>
    </message>
    <message>
        <source>刹车信号</source>
        <translation>Brake input</translation>
    </message>
    <message>
        <source>方向信号</source>
        <translation>Direction input</translation>
    </message>
    <message>
        <source>多段速输入</source>
        <translation>Multi-speed inputs</translation>
    </message>
    <message>
        <source>使能信号极性</source>
        <translation>Enable polarity</translation>
    </message>
    <message>
        <source>刹车信号极性</source>
        <translation>Brake polarity</translation>
    </message>
    <message>
        <source>方向信号极性</source>
        <translation>Direction polarity</translation>
    </message>
    <message>
        <source>门限速度</source>
        <translation>Threshold speed</translation>
    </message>
    <message>
        <source>PWM占空比100%对应力矩电流</source>
        <translation>Torque current at 100% PWM duty</translation>
    </message>
    <message>
        <source>PWM输入占空比</source>
        <translation>PWM input duty</translation>
    </message>
    <message>
        <source>PWM占空比100%对应速度</source>
        <translation>Speed at 100% PWM duty</translation>
    </message>
    <message>
        <source>版本</source>
        <translation>Revision</translation>
    </message>
    <message>
        <source>多段速来源</source>
        <translation>Multi-speed sources</translation>
    </message>
    <message>
        <source>第0段速</source>
        <translation>Segment speed 0</translation>
    </message>
    <message>
        <source>第1段速</source>
        <translation>Segment speed 1</translation>
    </message>
    <message>
        <source>第2段速</source>
        <translation>Segment speed 2</translation>
    </message>
    <message>
        <source>第3段速</source>
        <translation>Segment speed 3</translation>
    </message>
    <message>
        <source>第4段速</source>
        <translation>Segment speed 4</translation>
    </message>
    <message>
        <source>第5段速</source>
        <translation>Segment speed 5</translation>
    </message>
    <message>
        <source>第6段速</source>
        <translation>Segment speed 6</translation>
    </message>
    <message>
        <source>第7段速</source>
        <translation>Segment speed 7</translation>
    </message>
    <message>
        <source>电流等级 %1，标识字 %2</source>
        <translation>Current class %1, identity word %2</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>第%1段：%2</source>
        <translation>Speed %1: %2</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>高电平有效</source>
        <translation>Active high</translation>
    </message>
    <message>
        <source>低电平有效</source>
        <translation>Active low</translation>
    </message>
    <message>
        <source>低电平刹车</source>
        <translation>Low: brake</translation>
    </message>
    <message>
        <source>高电平刹车</source>
        <translation>High: brake</translation>
    </message>
    <message>
        <source>低电平正转</source>
        <translation>Low: fwd</translation>
    </message>
    <message>
        <source>高电平正转</source>
        <translation>High: fwd</translation>
    </message>
    <message>
        <source>1对极</source>
        <translation>1 pair</translation>
    </message>
    <message>
        <source>2对极</source>
        <translation>2 pairs</translation>
    </message>
    <message>
        <source>3对极</source>
        <translation>3 pairs</translation>
    </message>
    <message>
        <source>4对极</source>
        <translation>4 pairs</translation>
    </message>
    <message>
        <source>5对极</source>
        <translation>5 pairs</translation>
    </message>
    <message>
        <source>6对极</source>
        <translation>6 pairs</translation>
    </message>
    <message>
        <source>8对极</source>
        <translation>8 pairs</translation>
    </message>
    <message>
        <source>10对极</source>
        <translation>10 pairs</translation>
    </message>
    <message>
        <source>15对极</source>
        <translation>15 pairs</translation>
    </message>
    <message>
        <source>50对极</source>
        <translation>50 pairs</translation>
    </message>
    <message>
        <source>等于</source>
        <translation>Equals</translation>
    </message>
    <message>
        <source>模拟量输入对应最高等于</source>
        <translation>Analog max. equals</translation>
    </message>
</context>
<context>
    <name>QtSerialPort</name>
    <message>
        <source>设备正被其他程序使用</source>
        <translation>the device is in use by another program</translation>
    </message>
</context>
<context>
    <name>ReadBack</name>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>Report</name>
    <message>
        <source>项目</source>
        <translation>Item</translation>
    </message>
    <message>
        <source>内容</source>
        <translation>Content</translation>
    </message>
    <message>
        <source>调试报告</source>
        <translation>Commissioning report</translation>
    </message>
    <message>
        <source>日期时间</source>
        <translation>Date and time</translation>
    </message>
    <message>
        <source>程序版本</source>
        <translation>Program version</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>终端号</source>
        <translation>Slave address</translation>
    </message>
    <message>
        <source>驱动器类型</source>
        <translation>Drive type</translation>
    </message>
    <message>
        <source>驱动器版本</source>
        <translation>Drive revision</translation>
    </message>
    <message>
        <source>电流等级</source>
        <translation>Current rating</translation>
    </message>
    <message>
        <source>基本信息</source>
        <translation>General</translation>
    </message>
    <message>
        <source>参数</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>数值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>单位</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>输入方式</source>
        <translation>Input mode</translation>
    </message>
    <message>
        <source>控制信号极性与电机参数</source>
        <translation>Signal polarity and motor</translation>
    </message>
    <message>
        <source>报警信息</source>
        <translation>Alarms</translation>
    </message>
    <message>
        <source>报警与运行状态</source>
        <translation>Alarms and running state</translation>
    </message>
    <message>
        <source>EEPROM状态</source>
        <translation>EEPROM state</translation>
    </message>
    <message>
        <source>本次连接中的参数修改均已保存到EEPROM</source>
        <translation>Every change made in this connection is saved to EEPROM</translation>
    </message>
    <message>
        <source>未保存：以下参数断电后将丢失</source>
        <translation>Not saved: these parameters are lost at power-off</translation>
    </message>
    <message>
        <source>与参考文件比较</source>
        <translation>Comparison with a reference file</translation>
    </message>
    <message>
        <source>参考文件：%1，不同项：%2</source>
        <translation>Reference file: %1, differences: %2</translation>
    </message>
    <message>
        <source>文件值</source>
        <translation>File value</translation>
    </message>
    <message>
        <source>驱动器值</source>
        <translation>Drive value</translation>
    </message>
    <message>
        <source>通信记录（最近%1行）</source>
        <translation>Frame log (last %1 lines)</translation>
    </message>
    <message>
        <source>参考文件：%1，未能读取驱动器，未比较</source>
        <translation>Reference file: %1; the drive could not be read, nothing compared</translation>
    </message>
    <message>
        <source>本次连接的参数修改</source>
        <translation>Changes in this connection</translation>
    </message>
    <message>
        <source>修改记录未开启</source>
        <translation>The change journal is off</translation>
    </message>
    <message>
        <source>本次连接没有修改参数</source>
        <translation>No parameter was changed in this connection</translation>
    </message>
    <message>
        <source>触发记录</source>
        <translation>Triggered captures</translation>
    </message>
    <message>
        <source>本次运行没有触发记录</source>
        <translation>No triggered capture in this run</translation>
    </message>
    <message>
        <source>触发时间</source>
        <translation>Time zero</translation>
    </message>
    <message>
        <source>原因</source>
        <translation>Cause</translation>
    </message>
    <message>
        <source>触发条件</source>
        <translation>Trigger</translation>
    </message>
    <message>
        <source>触发前/后样本</source>
        <translation>Samples before / after</translation>
    </message>
    <message>
        <source>最新一次触发记录：</source>
        <translation>The newest capture:</translation>
    </message>
</context>
<context>
    <name>ReportWriter</name>
    <message>
        <source>调试报告 %1 保存失败：%2</source>
        <translation>Could not save the report %1: %2</translation>
    </message>
    <message>
        <source>调试报告</source>
        <translation>Commissioning report</translation>
    </message>
</context>
<context>
    <name>SignalNames</name>
    <message>
        <source>短路</source>
        <translation>Short</translation>
    </message>
    <message>
        <source>霍尔值异常</source>
        <translation>Hall value</translation>
    </message>
    <message>
        <source>霍尔相位异常</source>
        <translation>Hall phase</translation>
    </message>
    <message>
        <source>过流</source>
        <translation>Overcurrent</translation>
    </message>
    <message>
        <source>母线电压过低</source>
        <translation>Undervolt.</translation>
    </message>
    <message>
        <source>母线电压过高</source>
        <translation>Overvolt.</translation>
    </message>
    <message>
        <source>软件禁能</source>
        <translation>Disabled</translation>
    </message>
    <message>
        <source>使能信号</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>刹车信号</source>
        <translation>Brake</translation>
    </message>
    <message>
        <source>方向信号</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>位%1</source>
        <translation>bit %1</translation>
    </message>
    <message>
        <source>短路：</source>
        <translation>Short circuit:</translation>
    </message>
    <message>
        <source>霍尔值异常：</source>
        <translation>Hall value:</translation>
    </message>
    <message>
        <source>霍尔相位异常：</source>
        <translation>Hall phase:</translation>
    </message>
    <message>
        <source>过流：</source>
        <translation>Overcurrent:</translation>
    </message>
    <message>
        <source>母线电压过低：</source>
        <translation>Undervoltage:</translation>
    </message>
    <message>
        <source>母线电压过高：</source>
        <translation>Overvoltage:</translation>
    </message>
    <message>
        <source>软件禁能：</source>
        <translation>Disabled:</translation>
    </message>
    <message>
        <source>使能信号:</source>
        <translation>Enable:</translation>
    </message>
    <message>
        <source>使能信号：</source>
        <translation>Enable:</translation>
    </message>
    <message>
        <source>刹车信号:</source>
        <translation>Brake:</translation>
    </message>
    <message>
        <source>刹车信号：</source>
        <translation>Brake:</translation>
    </message>
    <message>
        <source>方向信号:</source>
        <translation>Direction:</translation>
    </message>
    <message>
        <source>方向信号：</source>
        <translation>Direction:</translation>
    </message>
</context>
<context>
    <name>SpeedTuning</name>
    <message>
        <source>自动整定结果未能写入</source>
        <translation>the tuning result was not written</translation>
    </message>
    <message>
        <source>已取消，未写入任何值</source>
        <translation>Cancelled, nothing was written</translation>
    </message>
    <message>
        <source>正在运行</source>
        <translation>A run is under way</translation>
    </message>
    <message>
        <source>阶跃不能为 0</source>
        <translation>The step cannot be 0</translation>
    </message>
    <message>
        <source>目标上升时间须在 %1..%2 ms 之间</source>
        <translation>The target rise time must be within %1..%2 ms</translation>
    </message>
    <message>
        <source>超调上限须在 0..%1 % 之间</source>
        <translation>The overshoot limit must be within 0..%1 %</translation>
    </message>
    <message>
        <source>最多运行次数须在 %1..%2 之间</source>
        <translation>The maximum number of runs must be within %1..%2</translation>
    </message>
    <message>
        <source>辨识中</source>
        <translation>Identifying</translation>
    </message>
    <message>
        <source>用户停止</source>
        <translation>stopped by the user</translation>
    </message>
    <message>
        <source>已中止：%1</source>
        <translation>Aborted: %1</translation>
    </message>
    <message>
        <source>自动整定：先以驱动器现在的增益做一次阶跃以辨识电机，再按计算出的速度增益 Vp 和积分增益 Vi 做阶跃验证，最多运行 %1 次。</source>
        <translation>Auto-tuning: one step with the drive&apos;s present gains identifies the motor, then steps with the computed speed gain Vp and integral gain Vi prove them, %1 runs at most.</translation>
    </message>
    <message>
        <source>Vp、Vi 将被改写为整定计算的值（整数 1..65535，每次不超过上一次的 4 倍，不低于 1/4）；每次运行结束都写回驱动器原来的增益，不按“应用整定结果”就保持原值。</source>
        <translation>Vp and Vi will be changed to values the tuning computes (whole numbers 1..65535, each run at most 4 times and at least 1/4 of the previous); every run ends with the drive&apos;s own gains written back, and they stay unless &quot;Apply tuning result&quot; is pressed.</translation>
    </message>
    <message>
        <source>超调超过上限的三倍（至少 30 %）或速度在保持时间内穿越给定超过 4 次时立即停止。</source>
        <translation>A run whose overshoot exceeds three times the limit (30 % at least) or whose speed crosses the setpoint more than 4 times within the hold stops the tuning at once.</translation>
    </message>
    <message>
        <source>已中止：阶跃测试未能开始</source>
        <translation>Aborted: the step test could not start</translation>
    </message>
    <message>
        <source>超调 %1 % 超过 %2 %</source>
        <translation>overshoot %1 % above %2 %</translation>
    </message>
    <message>
        <source>速度穿越给定 %1 次</source>
        <translation>the speed crossed the setpoint %1 times</translation>
    </message>
    <message>
        <source>已停止：%1，内部给定已置 0，增益已写回</source>
        <translation>Stopped: %1; internal setpoint set to 0, gains written back</translation>
    </message>
    <message>
        <source>已中止：%1；驱动器保持最后写入的增益 Vp=%2 Vi=%3</source>
        <translation>Aborted: %1; the drive keeps the gains last written, Vp=%2 Vi=%3</translation>
    </message>
    <message>
        <source>阶跃过大：电流已达峰值，请减小阶跃</source>
        <translation>Step too large: the current reached its peak, reduce the step</translation>
    </message>
    <message>
        <source>辨识中（电流已达峰值，阶跃减半为 %1 rpm）</source>
        <translation>Identifying (the current reached its peak, step halved to %1 rpm)</translation>
    </message>
    <message>
        <source>无法辨识：阶跃中速度与电流的变化不足</source>
        <translation>Cannot identify: the speed and current changed too little during the step</translation>
    </message>
    <message>
        <source>达到目标：%1</source>
        <translation>Target met: %1</translation>
    </message>
    <message>
        <source>已中止：阶跃的响应无法计算</source>
        <translation>Aborted: the step&apos;s response has no figures</translation>
    </message>
    <message>
        <source>已停止：%1，增益已写回</source>
        <translation>Stopped: %1; gains written back</translation>
    </message>
    <message>
        <source>%1 次运行内未达到目标</source>
        <translation>Target not met within %1 runs</translation>
    </message>
    <message>
        <source>验证第 %1 次</source>
        <translation>Proof %1</translation>
    </message>
    <message>
        <source>加速度常数 %1 rpm/s/A，负载电流 %2 A</source>
        <translation>Acceleration constant %1 rpm/s/A, load current %2 A</translation>
    </message>
    <message>
        <source>Vp=%1 Vi=%2：上升 %3 ms，超调 %4 %，调节 %5</source>
        <translation>Vp=%1 Vi=%2: rise %3 ms, overshoot %4 %, settling %5</translation>
    </message>
    <message>
        <source>—</source>
        <translation>—</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>未稳定</source>
        <translation>not settled</translation>
    </message>
    <message>
        <source>建议增益 %1</source>
        <translation>Suggested gains %1</translation>
    </message>
    <message>
        <source>上升时间不在 %1 ms ±20 % 之内</source>
        <translation>rise time not within %1 ms ±20 %</translation>
    </message>
    <message>
        <source>超调超过 %1 %</source>
        <translation>overshoot above %1 %</translation>
    </message>
    <message>
        <source>未达到目标，最接近的一次 %1（%2）</source>
        <translation>Target not met; the closest run %1 (%2)</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>写入整定结果…</source>
        <translation>Writing the tuning result…</translation>
    </message>
    <message>
        <source>已应用 Vp=%1 Vi=%2（未保存到 EEPROM）</source>
        <translation>Applied Vp=%1 Vi=%2 (not saved to EEPROM)</translation>
    </message>
    <message>
        <source>整定结果未能写入或读回不符</source>
        <translation>The tuning result was not written, or read back different</translation>
    </message>
</context>
<context>
    <name>StepPage</name>
    <message>
        <source>调试</source>
        <translation>Tuning</translation>
    </message>
    <message>
        <source>起始 (rpm)</source>
        <translation>From (rpm)</translation>
    </message>
    <message>
        <source>目标 (rpm)</source>
        <translation>To (rpm)</translation>
    </message>
    <message>
        <source>保持 (ms)</source>
        <translation>Hold (ms)</translation>
    </message>
    <message>
        <source>心跳 (ms)</source>
        <translation>Heartbeat (ms)</translation>
    </message>
    <message>
        <source>开始阶跃测试</source>
        <translation>Start step test</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>阶跃后时间 (ms)</source>
        <translation>Time since the step (ms)</translation>
    </message>
    <message>
        <source>应用此组增益</source>
        <translation>Apply these gains</translation>
    </message>
    <message>
        <source>导出…</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>离开了页面</source>
        <translation>left the page</translation>
    </message>
    <message>
        <source>虚线：驱动器报告的速度指令 (0x800A)</source>
        <translation>Dashed: speed command as the drive reports it (0x800A)</translation>
    </message>
    <message>
        <source>点线：电流 (A，右轴)</source>
        <translation>Dotted: current (A, right axis)</translation>
    </message>
</context>
<context>
    <name>StepRunText</name>
    <message>
        <source>上升时间 (ms)</source>
        <translation>rise time (ms)</translation>
    </message>
    <message>
        <source>超调 (%)</source>
        <translation>overshoot (%)</translation>
    </message>
    <message>
        <source>调节时间 (ms)</source>
        <translation>settling time (ms)</translation>
    </message>
    <message>
        <source>稳态误差 (rpm)</source>
        <translation>steady-state error (rpm)</translation>
    </message>
    <message>
        <source>采样率 (次/秒)</source>
        <translation>samples per second</translation>
    </message>
    <message>
        <source>已中止</source>
        <translation>Aborted</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>未稳定</source>
        <translation>not settled</translation>
    </message>
    <message>
        <source>%1 ±%2</source>
        <translation>%1 ±%2</translation>
    </message>
    <message>
        <source>Vp=%1  Vi=%2  (%3)</source>
        <translation>Vp=%1  Vi=%2  (%3)</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>次</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Started</translation>
    </message>
    <message>
        <source>起始速度 (rpm)</source>
        <translation>From (rpm)</translation>
    </message>
    <message>
        <source>目标速度 (rpm)</source>
        <translation>To (rpm)</translation>
    </message>
    <message>
        <source>保持 (ms)</source>
        <translation>Hold (ms)</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>分辨率 (ms)</source>
        <translation>resolution (ms)</translation>
    </message>
    <message>
        <source>阶跃</source>
        <translation>Step</translation>
    </message>
    <message>
        <source>时间 (ms)</source>
        <translation>Time (ms)</translation>
    </message>
    <message>
        <source>给定速度 (rpm)</source>
        <translation>Speed command (rpm)</translation>
    </message>
    <message>
        <source>实际速度 (rpm)</source>
        <translation>Actual speed (rpm)</translation>
    </message>
    <message>
        <source>电流 (A)</source>
        <translation>Current (A)</translation>
    </message>
    <message>
        <source>上</source>
        <translation>up</translation>
    </message>
    <message>
        <source>回</source>
        <translation>back</translation>
    </message>
    <message>
        <source>采样最大电流 (A)</source>
        <translation>largest sampled current (A)</translation>
    </message>
    <message>
        <source>上升时间
(ms)</source>
        <translation>rise time
(ms)</translation>
    </message>
    <message>
        <source>超调
(%)</source>
        <translation>overshoot
(%)</translation>
    </message>
    <message>
        <source>调节时间
(ms)</source>
        <translation>settling
(ms)</translation>
    </message>
    <message>
        <source>稳态误差
(rpm)</source>
        <translation>steady error
(rpm)</translation>
    </message>
    <message>
        <source>采样最大
电流 (A)</source>
        <translation>largest sampled
current (A)</translation>
    </message>
    <message>
        <source>采样率
(次/秒)</source>
        <translation>samples
per s</translation>
    </message>
    <message>
        <source>样本不足</source>
        <translation>too few samples</translation>
    </message>
    <message>
        <source>&lt; %1</source>
        <translation>&lt; %1</translation>
    </message>
    <message>
        <source>分辨率不足</source>
        <translation>too coarse</translation>
    </message>
    <message>
        <source>阶跃
(rpm)</source>
        <translation>step
(rpm)</translation>
    </message>
</context>
<context>
    <name>StepTest</name>
    <message>
        <source>请先停止监视：阶跃测试需要独占串口的后台通道</source>
        <translation>Stop the monitor first: the step test needs the line&apos;s background lane to itself</translation>
    </message>
    <message>
        <source>阶跃速度须在 ±%1 rpm（最高转速）之内</source>
        <translation>The step speeds must be within ±%1 rpm (the speed limit)</translation>
    </message>
    <message>
        <source>起始速度与目标速度相同，没有阶跃可测</source>
        <translation>The start and target speeds are the same: there is no step to measure</translation>
    </message>
    <message>
        <source>保持时间须在 %1..%2 ms 之间</source>
        <translation>The hold time must be within %1..%2 ms</translation>
    </message>
    <message>
        <source>心跳时间须在 0..%1 ms 之间</source>
        <translation>The heartbeat time must be within 0..%1 ms</translation>
    </message>
    <message>
        <source>站号无效</source>
        <translation>Invalid terminal number</translation>
    </message>
    <message>
        <source>驱动器的应答不完整</source>
        <translation>The drive&apos;s reply was incomplete</translation>
    </message>
    <message>
        <source>速度未能稳定</source>
        <translation>The speed did not settle</translation>
    </message>
    <message>
        <source>驱动器拒绝了读取：%1</source>
        <translation>The drive refused the read: %1</translation>
    </message>
    <message>
        <source>驱动器无应答</source>
        <translation>The drive does not answer</translation>
    </message>
    <message>
        <source>通信中断</source>
        <translation>Communication lost</translation>
    </message>
    <message>
        <source>阶跃测试已中止：内部给定置 0，写回原值</source>
        <translation>Step test aborted: internal setpoint to 0, former values written back</translation>
    </message>
    <message>
        <source>阶跃测试已中止</source>
        <translation>Step test aborted</translation>
    </message>
    <message>
        <source>串口已关闭</source>
        <translation>The port was closed</translation>
    </message>
    <message>
        <source>%1：原值未能写回，心跳时间为 0，驱动器不会自行停下</source>
        <translation>%1: the former values could not be written back; with a heartbeat time of 0 the drive will not stop by itself</translation>
    </message>
    <message>
        <source>%1：原值未能写回，驱动器收不到请求 %2 ms 后由心跳把内部给定置 0</source>
        <translation>%1: the former values could not be written back; after %2 ms without a request the heartbeat sets the internal setpoint to 0</translation>
    </message>
    <message>
        <source>已中止：%1</source>
        <translation>Aborted: %1</translation>
    </message>
    <message>
        <source>测试完成，原值已写回</source>
        <translation>Test done, former values written back</translation>
    </message>
    <message>
        <source>读取驱动器的原值…</source>
        <translation>Reading the drive&apos;s present values…</translation>
    </message>
    <message>
        <source>写入测试设置…</source>
        <translation>Writing the test settings…</translation>
    </message>
    <message>
        <source>等待速度稳定在 %1 rpm…</source>
        <translation>Waiting for the speed to settle at %1 rpm…</translation>
    </message>
    <message>
        <source>阶跃：%1 → %2 rpm</source>
        <translation>Step: %1 → %2 rpm</translation>
    </message>
    <message>
        <source>写回原值…</source>
        <translation>Writing the former values back…</translation>
    </message>
    <message>
        <source>输入模式 %1</source>
        <translation>input mode %1</translation>
    </message>
    <message>
        <source>阶跃测试（输入模式、心跳时间、加减速时间、内部给定速度）</source>
        <translation>the step test (input mode, heartbeat time, accel and decel times, internal speed setpoint)</translation>
    </message>
    <message>
        <source>正在关闭，借用的参数正在写回</source>
        <translation>Closing: the borrowed parameters are being written back</translation>
    </message>
    <message>
        <source>阶跃测试将向驱动器写入：</source>
        <translation>The step test will write to the drive:</translation>
    </message>
    <message>
        <source>输入模式 → 速度内部给定 (%1)</source>
        <translation>Input mode → internal speed setpoint (%1)</translation>
    </message>
    <message>
        <source>心跳时间 → %1 ms</source>
        <translation>Heartbeat time → %1 ms</translation>
    </message>
    <message>
        <source>加速时间 → 0，减速时间 → 0（阶跃不经过驱动器的斜坡）</source>
        <translation>Accel time → 0, decel time → 0 (the step bypasses the drive&apos;s ramp)</translation>
    </message>
    <message>
        <source>内部给定速度 → %1 rpm，然后 %2 rpm，保持 %3 ms，再回到 %1 rpm</source>
        <translation>Internal speed setpoint → %1 rpm, then %2 rpm, held %3 ms, then back to %1 rpm</translation>
    </message>
    <message>
        <source>心跳为 0：通信中断时电机不会停止</source>
        <translation>Heartbeat 0: the motor will not stop if communication is lost</translation>
    </message>
    <message>
        <source>结束后恢复：%1 %2 rpm</source>
        <translation>Restored at the end: %1 %2 rpm</translation>
    </message>
    <message>
        <source>结束后恢复：%1 (%2)，内部给定速度 %3 rpm</source>
        <translation>Restored at the end: %1 (%2), internal speed setpoint %3 rpm</translation>
    </message>
    <message>
        <source>心跳时间 %1 ms，加速时间 %2 s，减速时间 %3 s；不保存到 EEPROM。</source>
        <translation>heartbeat time %1 ms, accel time %2 s, decel time %3 s; nothing is saved to EEPROM.</translation>
    </message>
    <message>
        <source>电机将会转动。</source>
        <translation>The motor will turn.</translation>
    </message>
    <message>
        <source>用户停止</source>
        <translation>stopped by the user</translation>
    </message>
    <message>
        <source>已取消，未写入任何值</source>
        <translation>Cancelled, nothing was written</translation>
    </message>
    <message>
        <source>等待确认…</source>
        <translation>Waiting for confirmation…</translation>
    </message>
    <message>
        <source>速度增益 Vp → %1，积分增益 Vi → %2</source>
        <translation>Speed gain Vp → %1, integral gain Vi → %2</translation>
    </message>
    <message>
        <source>，速度增益 Vp %1，积分增益 Vi %2</source>
        <translation>, speed gain Vp %1, integral gain Vi %2</translation>
    </message>
</context>
<context>
    <name>SystemReason</name>
    <message>
        <source>只读文件系统</source>
        <translation>Read-only file system</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>Not enough disk space</translation>
    </message>
    <message>
        <source>权限不足</source>
        <translation>Permission denied</translation>
    </message>
    <message>
        <source>文件或目录不存在</source>
        <translation>No such file or directory</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>通信设置</source>
        <translation>Communication</translation>
    </message>
    <message>
        <source>串行口：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>波特率：</source>
        <translation>Baud:</translation>
    </message>
    <message>
        <source>终端号：</source>
        <translation>Slave:</translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation>Open port</translation>
    </message>
    <message>
        <source>参数操作</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>将数据读入计算机</source>
        <translation>Read from drive</translation>
    </message>
    <message>
        <source>从文件装载</source>
        <translation>Load from file</translation>
    </message>
    <message>
        <source>保存参数到文件</source>
        <translation>Save to file</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>软件禁能</source>
        <translation>Disable</translation>
    </message>
    <message>
        <source>软件使能</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>保存EEPROM</source>
        <translation>Save to EEPROM</translation>
    </message>
    <message>
        <source>速度相关的参数</source>
        <translation>Speed parameters</translation>
    </message>
    <message>
        <source>速度比例:</source>
        <translation>Speed P:</translation>
    </message>
    <message>
        <source>速度积分:</source>
        <translation>Speed I:</translation>
    </message>
    <message>
        <source>速度限制:</source>
        <translation>Max. speed:</translation>
    </message>
    <message>
        <source>加速时间:</source>
        <translation>Accel. time:</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>s</translation>
    </message>
    <message>
        <source>减速时间:</source>
        <translation>Decel. time:</translation>
    </message>
    <message>
        <source>门限速度：</source>
        <translation>Threshold:</translation>
    </message>
    <message>
        <source>电流参数</source>
        <translation>Current parameters</translation>
    </message>
    <message>
        <source>电流增益:</source>
        <translation>Current P:</translation>
    </message>
    <message>
        <source>电流积分:</source>
        <translation>Current I:</translation>
    </message>
    <message>
        <source>峰值电流:</source>
        <translation>Peak current:</translation>
    </message>
    <message>
        <source>持续电流:</source>
        <translation>Cont. current:</translation>
    </message>
    <message>
        <source>    IIT时间:</source>
        <translation>    I2t time:</translation>
    </message>
    <message>
        <source>输入方式</source>
        <translation>Input mode</translation>
    </message>
    <message>
        <source>输入选择:</source>
        <translation>Input:</translation>
    </message>
    <message>
        <source>模拟输入</source>
        <translation>Analog speed</translation>
    </message>
    <message>
        <source>内部给定</source>
        <translation>Internal speed</translation>
    </message>
    <message>
        <source>PWM输入调速</source>
        <translation>PWM speed</translation>
    </message>
    <message>
        <source>模拟输入力矩模式</source>
        <translation>Analog torque</translation>
    </message>
    <message>
        <source>PWM输入力矩模式</source>
        <translation>PWM torque</translation>
    </message>
    <message>
        <source>配置</source>
        <translation>Configure</translation>
    </message>
    <message>
        <source>电机参数</source>
        <translation>Motor</translation>
    </message>
    <message>
        <source>霍尔传感器:</source>
        <translation>Hall sensors:</translation>
    </message>
    <message>
        <source>电机极对数:</source>
        <translation>Pole pairs:</translation>
    </message>
    <message>
        <source>监视参数</source>
        <translation>Monitor</translation>
    </message>
    <message>
        <source>给定速度：</source>
        <translation>Set speed:</translation>
    </message>
    <message>
        <source>反馈速度：</source>
        <translation>Act. speed:</translation>
    </message>
    <message>
        <source>反馈电流：</source>
        <translation>Current:</translation>
    </message>
    <message>
        <source>IO状态</source>
        <translation>I/O state</translation>
    </message>
    <message>
        <source>霍尔信号:</source>
        <translation>Hall:</translation>
    </message>
    <message>
        <source>多段速输入:</source>
        <translation>Multi-speed:</translation>
    </message>
    <message>
        <source>模拟输入参数</source>
        <translation>Analog inputs</translation>
    </message>
    <message>
        <source>电源电压：</source>
        <translation>Supply voltage:</translation>
    </message>
    <message>
        <source>模拟输入电压:</source>
        <translation>Analog voltage:</translation>
    </message>
    <message>
        <source>PWM输入占空比:</source>
        <translation>PWM duty:</translation>
    </message>
    <message>
        <source>报警信息</source>
        <translation>Alarms</translation>
    </message>
    <message>
        <source>清除报警</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>控制信号极性</source>
        <translation>Signal polarity</translation>
    </message>
    <message>
        <source>设置文件：%1</source>
        <translation>Settings file: %1</translation>
    </message>
    <message>
        <source>简易配置软件 Varnox FOR Kelto</source>
        <translation>Simple Configuration Tool Varnox FOR Kelto</translation>
    </message>
    <message>
        <source>参数设置</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>语言：</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>关闭串口</source>
        <translation>Close port</translation>
    </message>
    <message>
        <source>拒绝访问</source>
        <translation>access denied</translation>
    </message>
    <message>
        <source>同名的文件夹已存在</source>
        <translation>a folder of that name exists</translation>
    </message>
    <message>
        <source>无法保存设置文件 %1：%2</source>
        <translation>Cannot save the settings file %1: %2</translation>
    </message>
    <message>
        <source>有参数尚未保存到EEPROM，断电后将丢失。</source>
        <translation>Some parameters are not saved to EEPROM and are lost at power-off.</translation>
    </message>
    <message>
        <source>保存后关闭</source>
        <translation>Save, then close</translation>
    </message>
    <message>
        <source>直接关闭</source>
        <translation>Close without saving</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>电机正在运转，保存EEPROM前请先停机。仍要保存吗？</source>
        <translation>The motor is running; stop it before saving to EEPROM. Save anyway?</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>未保存</source>
        <translation>Unsaved</translation>
    </message>
    <message>
        <source>以下参数尚未保存到EEPROM：</source>
        <translation>These parameters are not saved to EEPROM:</translation>
    </message>
    <message>
        <source>保存EEPROM失败，参数尚未保存</source>
        <translation>Saving to EEPROM failed; the parameters are not saved</translation>
    </message>
    <message>
        <source>
欢迎使用本公司驱动产品！请在操作软件之前请先阅读以下内容

1，确认驱动器与计算机正确硬件相连，然后选择并打开串口

2，使用 本软件应遵守 &quot;’读-改-写&quot;  的原则。按&quot;将数据读入计算机&quot;将显示各项数据。然后要对更
      改的值进行更改，更改后按回车键后数据才生效。

3，如果要想连续观测参数，请打开&quot;监视&quot;页，按&quot;开始监视&quot;。

4，调整参数后请按‘&quot;保存EEPROM&quot;进行保存，防止掉电后参数丢失。保存EEPROM时要停机
      才能保存，否则可能对电机产生损害。

5，具体参数设置及内容说明请参考软件说明书。</source>
        <translation>
Thank you for choosing our drive. Please read the following before you use this tool.

1. Check that the drive is properly connected to the computer, then choose and open its serial port.

2. Work as &quot;read - modify - write&quot;: press &quot;Read from drive&quot; to show all values. Then change the
      values you want to change; a change takes effect when you press Enter.

3. To watch the values continuously, open the page &quot;Monitor&quot; and press &quot;Start&quot;.

4. After adjusting, press &quot;Save to EEPROM&quot; so the values survive a power cut. Stop the motor
      before saving to EEPROM, otherwise the motor may be damaged.

5. For the parameters and their meaning in detail, see the manual.</translation>
    </message>
    <message>
        <source>修改记录暂未写入：数据库被其他程序占用，%1 项记录保存在内存中，解除占用后自动写入</source>
        <translation>Journal not written yet: its database is held by another program; %1 records kept in memory until it is free</translation>
    </message>
    <message>
        <source>窗口关闭</source>
        <translation>window closed</translation>
    </message>
    <message>
        <source>未能写回原值：%1。驱动器仍保持测试写入的值，保存会把它们存入EEPROM，因此不提供保存。</source>
        <translation>The former values could not be written back: %1. The drive still holds the values the test wrote; saving would store them in EEPROM, so saving is not offered.</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>已先结束并写回原值：%1。保存的是测试前的参数，不含测试写入的值。</source>
        <translation>Ended first and written back to the former values: %1. Saving stores the parameters from before the test, not the values the test wrote.</translation>
    </message>
</context>
<context>
    <name>TForm3</name>
    <message>
        <source>PWM输入</source>
        <translation>PWM input</translation>
    </message>
    <message>
        <source>PWM 占空比100%对应:</source>
        <translation>PWM duty 100% equals:</translation>
    </message>
</context>
<context>
    <name>TForm4</name>
    <message>
        <source>内部给定设置</source>
        <translation>Internal setpoint</translation>
    </message>
    <message>
        <source>内部给定：</source>
        <translation>Setpoint:</translation>
    </message>
    <message>
        <source>心跳时间:</source>
        <translation>Heartbeat:</translation>
    </message>
</context>
<context>
    <name>TForm5</name>
    <message>
        <source>等于</source>
        <translation>Equals</translation>
    </message>
    <message>
        <source>模拟量输入对应最高等于</source>
        <translation>Analog max. equals</translation>
    </message>
    <message>
        <source> 0      0      0   第0 段速:</source>
        <translation> 0      0      0   Speed 0:</translation>
    </message>
    <message>
        <source> 0      0      1   第1 段速:</source>
        <translation> 0      0      1   Speed 1:</translation>
    </message>
    <message>
        <source> 0      1      0   第2 段速:</source>
        <translation> 0      1      0   Speed 2:</translation>
    </message>
    <message>
        <source> 0      1      1   第3 段速:</source>
        <translation> 0      1      1   Speed 3:</translation>
    </message>
    <message>
        <source> 1      0      0   第4 段速:</source>
        <translation> 1      0      0   Speed 4:</translation>
    </message>
    <message>
        <source> 1      0      1   第5 段速:</source>
        <translation> 1      0      1   Speed 5:</translation>
    </message>
    <message>
        <source> 1      1      0   第6 段速:</source>
        <translation> 1      1      0   Speed 6:</translation>
    </message>
    <message>
        <source> 1      1      1   第7 段速:</source>
        <translation> 1      1      1   Speed 7:</translation>
    </message>
    <message>
        <source>多段速模式一(译码方式)</source>
        <translation>Multi-speed mode 1 (decoded)</translation>
    </message>
    <message>
        <source>保留</source>
        <translation>Reserved</translation>
    </message>
</context>
<context>
    <name>TForm7</name>
    <message>
        <source>Form7</source>
        <translation>Form7</translation>
    </message>
    <message>
        <source>模拟输入5V
对应的力矩电流：</source>
        <translation>Torque current
at 5 V input:</translation>
    </message>
</context>
<context>
    <name>TForm8</name>
    <message>
        <source>Form8</source>
        <translation>Form8</translation>
    </message>
    <message>
        <source>PWM输入占空比100%对应的力矩电流：</source>
        <translation>Torque current at 100% PWM duty:</translation>
    </message>
</context>
<context>
    <name>TForm9</name>
    <message>
        <source>内部力矩电流设定</source>
        <translation>Internal torque current</translation>
    </message>
    <message>
        <source>内部给定力矩电流：</source>
        <translation>Torque current:</translation>
    </message>
</context>
<context>
    <name>ToolsPage</name>
    <message>
        <source>工具</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>与文件比较…</source>
        <translation>Compare with file…</translation>
    </message>
    <message>
        <source>下载此文件</source>
        <translation>Download file</translation>
    </message>
    <message>
        <source>导出比较结果…</source>
        <translation>Export comparison…</translation>
    </message>
    <message>
        <source>生成调试报告…</source>
        <translation>Make report…</translation>
    </message>
    <message>
        <source>只显示不同项</source>
        <translation>Differences only</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>单位</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>文件值</source>
        <translation>File value</translation>
    </message>
    <message>
        <source>驱动器值</source>
        <translation>Drive value</translation>
    </message>
    <message>
        <source>正在读取驱动器…</source>
        <translation>Reading the drive…</translation>
    </message>
    <message>
        <source>参考文件：%1</source>
        <translation>Reference file: %1</translation>
    </message>
    <message>
        <source>共 %1 项，不同 %2 项</source>
        <translation>%1 items, %2 differ</translation>
    </message>
    <message>
        <source>未能读取驱动器</source>
        <translation>Could not read the drive</translation>
    </message>
    <message>
        <source>驱动器的状态值，不参与比较</source>
        <translation>A state value of the drive, not compared</translation>
    </message>
    <message>
        <source>电机正在运转，下载将改变运行参数。仍要下载吗？</source>
        <translation>The motor is turning; a download changes what it runs with. Download anyway?</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>仅本次连接</source>
        <translation>This connection</translation>
    </message>
    <message>
        <source>撤销所选</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>撤销本次全部修改</source>
        <translation>Undo all</translation>
    </message>
    <message>
        <source>导出…</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>修改记录已关闭</source>
        <translation>Change journal off</translation>
    </message>
    <message>
        <source>修改记录已关闭：%1</source>
        <translation>Change journal off: %1</translation>
    </message>
    <message>
        <source>驱动器 %1，站号 %2，类型 %3，版本 %4（同一串口、站号与型号的驱动器共用此记录）</source>
        <translation>Drive %1, slave %2, type %3, revision %4 (drives of one type on one port and address share this history)</translation>
    </message>
    <message>
        <source>把本次连接修改过的全部参数恢复为连接后第一次读取的数值？</source>
        <translation>Restore every parameter changed in this connection to its value at the connection&apos;s first read?</translation>
    </message>
    <message>
        <source>恢复</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>没有可导出的比较结果</source>
        <translation>There is no comparison result to export</translation>
    </message>
    <message>
        <source>扫描总线…</source>
        <translation>Scan bus…</translation>
    </message>
    <message>
        <source>修改记录暂未写入：数据库被其他程序占用，%1 项记录保存在内存中，解除占用后自动写入</source>
        <translation>Journal not written yet: its database is held by another program; %1 records kept in memory until it is free</translation>
    </message>
    <message>
        <source>驱动器 %1，站号 %2，类型与版本尚未读取</source>
        <translation>Drive %1, slave %2, type and revision not read yet</translation>
    </message>
</context>
<context>
    <name>TuneGroup</name>
    <message>
        <source>自动整定</source>
        <translation>Auto-tuning</translation>
    </message>
    <message>
        <source>转速 (rpm)</source>
        <translation>Speed (rpm)</translation>
    </message>
    <message>
        <source>阶跃 (rpm)</source>
        <translation>Step (rpm)</translation>
    </message>
    <message>
        <source>目标上升时间 (ms)</source>
        <translation>Target rise (ms)</translation>
    </message>
    <message>
        <source>超调上限 (%)</source>
        <translation>Max overshoot (%)</translation>
    </message>
    <message>
        <source>最多运行次数</source>
        <translation>Max runs</translation>
    </message>
    <message>
        <source>开始自动整定</source>
        <translation>Start auto-tuning</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>应用整定结果</source>
        <translation>Apply tuning result</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>WholeFile</name>
    <message>
        <source>不是普通文件</source>
        <translation>not a regular file</translation>
    </message>
</context>
</TS>
