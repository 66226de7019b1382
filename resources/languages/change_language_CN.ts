<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ClassWidget</name>
    <message>
        <source>Classroom</source>
        <translation>课堂</translation>
    </message>
</context>
<context>
    <name>CourseDetailsItem</name>
    <message>
        <source>Enter classroom</source>
        <translation>进入课堂</translation>
    </message>
</context>
<context>
    <name>CourseMainWidget</name>
    <message>
        <source>Schedule</source>
        <translation>课表</translation>
    </message>
</context>
<context>
    <name>DeviceDetectingWidget</name>
    <message>
        <source> (it's better to use a USB headset)</source>
        <translation>（推荐使用usb插口的耳机）</translation>
    </message>
    <message>
        <source>&lt;p&gt;Do you have a problem? Please contact our customer service for assistance.&lt;/p&gt;</source>
        <translation>设备故障？如需帮助，请联系技术服务热线</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>摄像头</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Detection</source>
        <translation>检测麦克风</translation>
    </message>
    <message>
        <source>Device detection</source>
        <translation>设备检测</translation>
    </message>
    <message>
        <source>Headset / Speaker</source>
        <translation>耳机／扬声器</translation>
    </message>
    <message>
        <source>Hear Sound</source>
        <translation>听得很清晰</translation>
    </message>
    <message>
        <source>I can hear</source>
        <translation>可以听到</translation>
    </message>
    <message>
        <source>I can see</source>
        <translation>可以看到</translation>
    </message>
    <message>
        <source>I can't hear</source>
        <translation>所有设备均听不见</translation>
    </message>
    <message>
        <source>I can't see</source>
        <translation>所有设备均看不见</translation>
    </message>
    <message>
        <source>If you cannot hear anything, please use a different device or port and try again</source>
        <translation>如果听不到，请切换另一个设备重试</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>麦克风</translation>
    </message>
    <message>
        <source>Not Heard</source>
        <translation>所有设备均听不清</translation>
    </message>
    <message>
        <source>Not Save</source>
        <translation>不保存</translation>
    </message>
    <message>
        <source>Please Click "Detection" to start record, then saying something loudly. You can hear your voice clearly after 5 seconds if your microphone works. </source>
        <translation>请点击“检测麦克风”，对着麦克风说话。如果麦克风正常，您将在5秒后听到自己录制的声音。</translation>
    </message>
    <message>
        <source>Please click on "Play"</source>
        <translation>请点击播放按钮</translation>
    </message>
    <message>
        <source>Please have your camera, microphone and headset plugged into your computer or laptop</source>
        <translation>请您准备好：摄像头，麦克风，耳机</translation>
    </message>
    <message>
        <source>Please select the headset/speaker you want to use!</source>
        <translation>请选择您要使用的耳机/扬声器！</translation>
    </message>
    <message>
        <source>Please use a different camera or port and try again if you can't see anything</source>
        <translation>如果看不到，请切换另一个摄像头重试</translation>
    </message>
    <message>
        <source>Pre-Class Device Testing</source>
        <translation>上课前的设备检测</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Speaker</source>
        <translation>扬声器</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始测试</translation>
    </message>
    <message>
        <source>Test again</source>
        <translation>重新检测</translation>
    </message>
    <message>
        <source>Test report</source>
        <translation>检测报告</translation>
    </message>
    <message>
        <source>Video loading ...</source>
        <translation>视频加载中…</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>音量</translation>
    </message>
    <message>
        <source>You are now all set to begin having classes!</source>
        <translation>您可以正常上课</translation>
    </message>
    <message>
        <source>can you hear the music?</source>
        <translation>你能听到音乐吗？</translation>
    </message>
    <message>
        <source>notes:
1. if any anti-virus software prompts warnings, please give every privilege
2.make sure QQ or Skype hasn't already occupied the camera </source>
        <translation>问题排查:
1. 若杀毒软件（如360安全卫士等）弹出提示信息，请选择“允许”
2. 确认摄像头没有被其他程序占用（如QQ, Skype等）</translation>
    </message>
    <message>
        <source>notes:
1.Please make sure your PC is not mute
2.Please set your speaker's volume level to maximum</source>
        <translation>问题排查:
1. 请确保您的电脑没有静音
2. 请将电脑扬声器音量开到最大</translation>
    </message>
    <message>
        <source>notes:
1.Please make sure your PC is not mute
2.Please set your speaker's volume level to maximum
3.Please select a microphone device from the dropdown menu</source>
        <translation>问题排查:
1. 请确保您的电脑没有静音
2. 请将电脑扬声器音量开到最大
3. 从下拉列表中选择一个麦克风</translation>
    </message>
</context>
<context>
    <name>DeviceSettingInClassWidget</name>
    <message>
        <source>Camera：</source>
        <translation>摄像头: </translation>
    </message>
    <message>
        <source>Micro：</source>
        <translation>麦克风: </translation>
    </message>
    <message>
        <source>Player：</source>
        <translation>扬声器: </translation>
    </message>
    <message>
        <source>Setting</source>
        <translation>设置</translation>
    </message>
</context>
<context>
    <name>DownloadPromptWidget</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>NetLinkSetting</name>
    <message>
        <source>Line 1</source>
        <translation>线路一</translation>
    </message>
    <message>
        <source>Line 2</source>
        <translation>线路二</translation>
    </message>
    <message>
        <source>Line 3</source>
        <translation>线路三</translation>
    </message>
    <message>
        <source>Line 4</source>
        <translation>线路四</translation>
    </message>
    <message>
        <source>Line 5</source>
        <translation>线路五</translation>
    </message>
</context>
<context>
    <name>NetworkDisconnect</name>
    <message>
        <source>Network disconnect!</source>
        <translation>网络连接失败！</translation>
    </message>
</context>
<context>
    <name>QDeviceDetectingWidget</name>
    <message>
        <source>Video loading ...</source>
        <translation>视频加载中…</translation>
    </message>
</context>
<context>
    <name>SettingWidget</name>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Camera:</source>
        <translation>摄像头:</translation>
    </message>
    <message>
        <source>Camera：</source>
        <translation>摄像头: </translation>
    </message>
    <message>
        <source>Check for New Version</source>
        <translation>检查更新</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清理目录</translation>
    </message>
    <message>
        <source>Detect</source>
        <translation>开始检测</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>设备调试</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>文件管理</translation>
    </message>
    <message>
        <source>Microphone:</source>
        <translation>麦克风:</translation>
    </message>
    <message>
        <source>Micro：</source>
        <translation>麦克风: </translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开目录</translation>
    </message>
    <message>
        <source>Path: </source>
        <translation>路径</translation>
    </message>
    <message>
        <source>Player：</source>
        <translation>扬声器: </translation>
    </message>
    <message>
        <source>Setting</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Speaker:</source>
        <translation>扬声器:</translation>
    </message>
    <message>
        <source>version:1.0.0</source>
        <translation>版本:1.0.0</translation>
    </message>
</context>
<context>
    <name>TeacherCourseMainWidget</name>
    <message>
        <source>Download</source>
        <translation>文件管理</translation>
    </message>
    <message>
        <source>Schedule</source>
        <translation>课表</translation>
    </message>
</context>
<context>
    <name>TeacherNewCourseTips</name>
    <message>
        <source>Clear</source>
        <translation>清理目录</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
</context>
<context>
    <name>UpgradeProcessDialog</name>
    <message>
        <source>Updating</source>
        <translation>升级中</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>WidgetAwardsList</name>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
</context>
<context>
    <name>WidgetChat</name>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
</context>
<context>
    <name>WidgetChatItem</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>WidgetClassRoom</name>
    <message>
        <source>Classroom</source>
        <translation>课堂</translation>
    </message>
</context>
<context>
    <name>WidgetColorPallet</name>
    <message>
        <source>Select color</source>
        <translation>颜色选择</translation>
    </message>
</context>
<context>
    <name>WidgetHelpdeskTeacher</name>
    <message>
        <source>Screenshot(hold the"SHIFT" key to capture non-classroom windows)</source>
        <translation>截图(按住shift键可显示上课界面)</translation>
    </message>
</context>
<context>
    <name>WidgetMessage</name>
    <message>
        <source>Ctrl+Enter to send</source>
        <translation>   按Ctrl＋Enter键发送信息</translation>
    </message>
    <message>
        <source>Enter to send</source>
        <translation>   按Enter键发送信息</translation>
    </message>
    <message>
        <source>Hide the chat window</source>
        <translation>隐藏聊天窗口</translation>
    </message>
    <message>
        <source>Screenshot(hold the"SHIFT" key to capture non-classroom windows)</source>
        <translation>截图(按住shift键可显示上课界面)</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>image</source>
        <translation>图片</translation>
    </message>
</context>
<context>
    <name>WidgetMessageItemRight</name>
    <message>
        <source>Me</source>
        <translation>我</translation>
    </message>
</context>
<context>
    <name>WidgetColorPallet</name>
    <message>
        <source>Select color</source>
        <translation>颜色选择</translation>
    </message>
</context>
<context>
    <name>WidgetVideoItem</name>
    <message>
        <source>Me</source>
        <translation>我</translation>
    </message>
</context>
<context>
    <name>WidgetVideoItemInfo</name>
    <message>
        <source>Me</source>
        <translation>我</translation>
    </message>
</context>
<context>
    <name>loadingWidget</name>
    <message>
        <source>The network is busy</source>
        <translation>网络不给力呀</translation>
    </message>
    <message>
        <source>There is nothing</source>
        <translation>这里什么都没有哦</translation>
    </message>
</context>
<context>
    <name>studentloginwidget</name>
    <message>
        <source>Auto login</source>
        <translation>自动登录</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Desperately loading...</source>
        <translation>拼命加载中...</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助中心</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Remember me</source>
        <translation>记住密码</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>登录</translation>
    </message>
</context>
<context>
    <name>studentnewloginwidget</name>
    <message>
        <source>Help</source>
        <translation>帮助中心</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>登录</translation>
    </message>
</context>
</TS>
