#include "interface_library/providers/winrm_reply.h"

#include <gtest/gtest.h>

#include "interface_library/providers/winrm_datetime.h"
#include "interface_library/providers/winrm_envelope.h"
#include "interface_library/wmi/wmi_object_text_renderer.h"
#include "tests/support/file_contents.h"
#include "tests/support/winrm_test_server.h"

namespace qv {
namespace {

std::string Envelope(const std::string& body) {
  return "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
         "xmlns:n=\"http://schemas.xmlsoap.org/ws/2004/09/enumeration\" "
         "xmlns:w=\"http://schemas.dmtf.org/wbem/wsman/1/wsman.xsd\"><s:Header/><s:Body>" +
         body + "</s:Body></s:Envelope>";
}

std::string Instance(const std::string& className, const std::string& properties) {
  return "<p:" + className + " xmlns:p=\"http://schemas.microsoft.com/wbem/wsman/1/wmi/root/cimv2/" + className +
         "\" xmlns:cim=\"http://schemas.dmtf.org/wbem/wscim/1/common\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">" +
         properties + "</p:" + className + ">";
}

TEST(WinrmDateTime, XsDateTimesBecomeCimTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {"2024-03-11T08:15:02.5+01:00", "20240311081502.500000+060"},
      {"2024-03-11T08:15:02Z", "20240311081502.000000+000"},
      {"2024-03-11T08:15:02", "20240311081502.000000+000"},
      {"2022-04-15T10:30:12.1234567-05:30", "20220415103012.123456-330"},
      {"2024-02-29T23:59:59.999999+14:00", "20240229235959.999999+840"},
  };
  for (const auto& [xs, cim] : cases) EXPECT_EQ(CimDateTimeFromXsDateTime(xs), cim) << xs;
  for (const char* bad : {"", "2024-13-01T00:00:00Z", "2024-02-30T00:00:00Z", "2024-03-11T24:00:00Z",
                          "2024-03-11 08:15:02", "2024-03-11T08:15:02+15:00", "2024-03-11T08:15:02.Z",
                          "20240311081502.000000+000"}) {
    EXPECT_FALSE(CimDateTimeFromXsDateTime(bad)) << bad;
  }
  EXPECT_EQ(CimIntervalFromXsDuration("P1DT2H3M4.5S"), "00000001020304.500000:000");
  EXPECT_EQ(CimIntervalFromXsDuration("PT90M"), "00000000013000.000000:000");
  EXPECT_FALSE(CimIntervalFromXsDuration("P"));
  EXPECT_FALSE(CimIntervalFromXsDuration("PT"));
  EXPECT_EQ(CimDateTimeFromXsDate("2024-03-11"), "20240311000000.000000+000");
  // Back again, as method parameters go out.
  EXPECT_EQ(XsTextFromCimDateTime("20240311081502.500000+060"), "2024-03-11T08:15:02.500000+01:00");
  EXPECT_EQ(XsTextFromCimDateTime("00000001020304.500000:000"), "P00000001DT02H03M04.500000S");
  EXPECT_FALSE(XsTextFromCimDateTime("2024031108150*.500000+060"));
}

TEST(WinrmReply, InstancesAreTypedThroughTheSchema) {
  const std::string items =
      Instance("Win32_OperatingSystem",
               "<p:BuildNumber>19045</p:BuildNumber>"
               "<p:FreePhysicalMemory>9214360</p:FreePhysicalMemory>"
               "<p:CurrentTimeZone>-300</p:CurrentTimeZone>"
               "<p:Primary>true</p:Primary>"
               "<p:LastBootUpTime><cim:Datetime>2024-03-11T08:15:02.5+01:00</cim:Datetime></p:LastBootUpTime>"
               "<p:InstallDate xsi:nil=\"true\"/>"
               "<p:MUILanguages>de-DE</p:MUILanguages>"
               "<p:MUILanguages>en-US</p:MUILanguages>"
               "<p:VendorSpecific>&lt;x&gt; &amp; y</p:VendorSpecific>"
               "<p:VendorCount>7</p:VendorCount><p:VendorCount>8</p:VendorCount>") +
      Instance("Win32_Service", "<p:Name>Dhcp</p:Name><p:ProcessId>1432</p:ProcessId>");
  WinrmEnumerationPage page;
  std::string detail;
  ASSERT_EQ(ReadEnumerationReply(Envelope("<n:EnumerateResponse><n:EnumerationContext>uuid:C1</n:EnumerationContext>"
                                          "<w:Items>" + items + "</w:Items></n:EnumerateResponse>"),
                                 "Win32_OperatingSystem", page, detail),
            kSOk)
      << detail;
  EXPECT_EQ(page.context, "uuid:C1");
  EXPECT_FALSE(page.endOfSequence);
  ASSERT_EQ(page.items.size(), 2u);
  const WmiObject& os = page.items[0];
  EXPECT_EQ(os.ClassName(), "Win32_OperatingSystem");
  EXPECT_EQ(os.Find("BuildNumber")->type, CimType::kString);
  EXPECT_EQ(*os.Get("FreePhysicalMemory"), WmiValue::Unsigned(9214360));
  EXPECT_EQ(os.Find("FreePhysicalMemory")->type, CimType::kUint64);
  EXPECT_EQ(*os.Get("CurrentTimeZone"), WmiValue::Signed(-300));
  EXPECT_EQ(*os.Get("Primary"), WmiValue::Boolean(true));
  EXPECT_EQ(*os.Get("LastBootUpTime"), WmiValue::Text("20240311081502.500000+060"));
  EXPECT_TRUE(os.Get("InstallDate")->IsNull());
  EXPECT_EQ(*os.Get("MUILanguages"), WmiValue::Array({WmiValue::Text("de-DE"), WmiValue::Text("en-US")}));
  // Unknown properties are texts; repeated, an array of texts.
  EXPECT_EQ(*os.Get("VendorSpecific"), WmiValue::Text("<x> & y"));
  EXPECT_EQ(*os.Get("VendorCount"), WmiValue::Array({WmiValue::Text("7"), WmiValue::Text("8")}));
  // An absent array stays absent: the object text shows nothing for it.
  EXPECT_EQ(os.Get("OtherTypeDescription"), nullptr);
  const std::string text = RenderWmiObjectText(os);
  EXPECT_NE(text.find("LastBootUpTime = \"20240311081502.500000+060\";"), std::string::npos) << text;
  EXPECT_EQ(text.find("InstallDate"), std::string::npos) << text;
  EXPECT_EQ(page.items[1].ClassName(), "Win32_Service");
  EXPECT_EQ(*page.items[1].Get("ProcessId"), WmiValue::Unsigned(1432));
}

TEST(WinrmReply, AnArrayOfOneElementIsAnArrayAndFragmentsTakeTheQueriedClass) {
  WinrmEnumerationPage page;
  std::string detail;
  ASSERT_EQ(ReadEnumerationReply(
                Envelope("<n:PullResponse><n:Items>"
                         "<w:XmlFragment><Name>Dhcp</Name><State>Running</State></w:XmlFragment>"
                         + Instance("Win32_OperatingSystem", "<p:MUILanguages>de-DE</p:MUILanguages>") +
                         "</n:Items><n:EndOfSequence/></n:PullResponse>"),
                "Win32_Service", page, detail),
            kSOk)
      << detail;
  EXPECT_TRUE(page.endOfSequence);
  EXPECT_TRUE(page.context.empty());
  ASSERT_EQ(page.items.size(), 2u);
  EXPECT_EQ(page.items[0].ClassName(), "Win32_Service");
  EXPECT_EQ(*page.items[0].Get("State"), WmiValue::Text("Running"));
  EXPECT_EQ(*page.items[1].Get("MUILanguages"), WmiValue::Array({WmiValue::Text("de-DE")}));
}

TEST(WinrmReply, DamagedRepliesAreFailuresWithAReason) {
  const std::pair<std::string, const char*> cases[] = {
      {"<s:Envelope", "no XML"},
      {"<x/>", "no SOAP envelope"},
      {Envelope("<n:Other/>"), "no EnumerateResponse"},
      {Envelope("<n:PullResponse><n:Items/></n:PullResponse>"), "neither ends"},
      {Envelope("<n:PullResponse><n:Items>" + Instance("Win32_Service", "<p:ProcessId>many</p:ProcessId>") +
                "</n:Items><n:EndOfSequence/></n:PullResponse>"),
       "no uint32"},
      {Envelope("<n:PullResponse><n:Items>" + Instance("Win32_Service", "<p:ProcessId>4294967296</p:ProcessId>") +
                "</n:Items><n:EndOfSequence/></n:PullResponse>"),
       "no uint32"},
      {Envelope("<n:PullResponse><n:Items>" +
                Instance("Win32_OperatingSystem",
                         "<p:InstallDate><cim:Datetime>yesterday</cim:Datetime></p:InstallDate>") +
                "</n:Items><n:EndOfSequence/></n:PullResponse>"),
       "date-time"},
      {Envelope("<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><n:PullResponse>&e;</n:PullResponse>"),
       ""},
  };
  for (const auto& [xml, reason] : cases) {
    WinrmEnumerationPage page;
    std::string detail;
    EXPECT_EQ(ReadEnumerationReply(xml, "Win32_Service", page, detail), kWbemEFailed) << xml;
    EXPECT_NE(detail.find(reason), std::string::npos) << detail;
  }
  WinrmReplyLimits limits;
  limits.maxReplyBytes = 100;
  WinrmEnumerationPage page;
  std::string detail;
  EXPECT_EQ(ReadEnumerationReply(Envelope(std::string(200, ' ')), "", page, detail, WmiSchema::Standard(), limits),
            kWbemEFailed);
  limits = {};
  limits.maxItemsPerPage = 1;
  EXPECT_EQ(ReadEnumerationReply(Envelope("<n:PullResponse><n:Items>" + Instance("Win32_Service", "") +
                                          Instance("Win32_Service", "") + "</n:Items><n:EndOfSequence/></n:PullResponse>"),
                                 "", page, detail, WmiSchema::Standard(), limits),
            kWbemEFailed);
}

TEST(WinrmReply, FaultsBecomeTheirHResults) {
  const std::pair<const char*, HResult> files[] = {
      {"fault_invalid_class.xml", kWbemEInvalidClass},         // the WMI code inside the WS-Management one
      {"fault_invalid_namespace.xml", kWbemEInvalidNamespace},  // a subcode and a fault detail only
      {"fault_access_denied.xml", kEAccessDenied},              // a Windows error
      {"fault_not_found.xml", kWbemENotFound},
      {"fault_invalid_method.xml", static_cast<HResult>(0x80338016u)},  // a WS-Management code
  };
  for (const auto& [file, code] : files) {
    std::string detail;
    EXPECT_EQ(ReadWinrmFault(test::ReadFile(test::WinrmDataFolder() / file), detail), code) << file;
    EXPECT_NE(detail.find("WS-Management fault"), std::string::npos) << detail;
  }
  std::string detail;
  ReadWinrmFault(test::ReadFile(test::WinrmDataFolder() / "fault_invalid_class.xml"), detail);
  EXPECT_NE(detail.find("Invalid class"), std::string::npos) << detail;

  const std::pair<const char*, HResult> subcodes[] = {
      {"w:AccessDenied", kEAccessDenied},
      {"w:InvalidSelectors", kWbemENotFound},
      {"w:TimedOut", kRpcEServerUnavailable},
      {"w:CannotProcessFilter", kWbemEInvalidQuery},
      {"w:SomethingNew", kWbemEFailed},
  };
  for (const auto& [subcode, code] : subcodes) {
    const std::string fault = Envelope(std::string("<s:Fault><s:Code><s:Value>s:Sender</s:Value><s:Subcode><s:Value>") +
                                       subcode + "</s:Value></s:Subcode></s:Code></s:Fault>");
    EXPECT_EQ(ReadWinrmFault(fault, detail), code) << subcode;
  }
  // An MSFT_WmiError's code counts as the WMI code.
  EXPECT_EQ(ReadWinrmFault(Envelope("<s:Fault><s:Detail><f:WSManFault xmlns:f=\"x\" Code=\"2150859250\"/>"
                                    "<e:MSFT_WmiError xmlns:e=\"y\"><e:error_Code>2147749902</e:error_Code>"
                                    "</e:MSFT_WmiError></s:Detail></s:Fault>"),
                           detail),
            kWbemEInvalidNamespace);
  EXPECT_EQ(ReadWinrmFault(Envelope("<n:PullResponse/>"), detail), kSOk);
}

TEST(WinrmReply, InvokeOutputsFollowTheSignature) {
  const WmiClassDefinition* registry = WmiSchema::Standard().Find("StdRegProv");
  ASSERT_NE(registry, nullptr);
  const WmiMethodDefinition* enumValues = registry->FindMethod("EnumValues");
  WmiObject out;
  std::string detail;
  ASSERT_EQ(ReadInvokeReply(
                Envelope(test::ReadFile(test::WinrmDataFolder() / "root/default/StdRegProv_EnumValues.xml")),
                *enumValues, out, detail),
            kSOk)
      << detail;
  EXPECT_EQ(RenderWmiObjectText(out),
            "instance of __PARAMETERS {\n\tsNames = {\"DisplayName\", \"EstimatedSize\"};\n\tTypes = {1, 4};\n"
            "\tReturnValue = 0;\n};");
  // No ReturnValue, or another method's output: failures.
  EXPECT_EQ(ReadInvokeReply(Envelope("<p:EnumValues_OUTPUT xmlns:p=\"u\"/>"), *enumValues, out, detail), kWbemEFailed);
  EXPECT_EQ(ReadInvokeReply(Envelope("<p:EnumKey_OUTPUT xmlns:p=\"u\"><p:ReturnValue>0</p:ReturnValue></p:EnumKey_OUTPUT>"),
                            *enumValues, out, detail),
            kWbemEFailed);
}

TEST(WinrmEnvelope, RequestsCarryTheirHeaderAndEscapeWhatCallersPass) {
  WinrmHeader header;
  header.to = "http://winpc:5985/wsman";
  header.resourceUri = WinrmResourceUri("root\\cimv2", "Win32_Service");
  header.action = "http://schemas.microsoft.com/wbem/wsman/1/wmi/root/cimv2/Win32_Service/StopService";
  header.selectors = {{"Name", "a<b>&\"c\""}};
  const std::string envelope = BuildWinrmEnvelope(header, BuildEnumerateBody("SELECT * FROM X WHERE A='<'", 50));
  for (const char* part : {"<a:To>http://winpc:5985/wsman</a:To>",
                           "http://schemas.microsoft.com/wbem/wsman/1/wmi/root/cimv2/Win32_Service</w:ResourceURI>",
                           "<a:MessageID>uuid:", "<w:MaxEnvelopeSize s:mustUnderstand=\"true\">512000</w:MaxEnvelopeSize>",
                           "<w:Locale xml:lang=\"en-US\"", "<p:DataLocale xml:lang=\"en-US\"",
                           "<w:OperationTimeout>PT60.000S</w:OperationTimeout>",
                           "role/anonymous</a:Address></a:ReplyTo>",
                           "<w:Selector Name=\"Name\">a&lt;b&gt;&amp;&quot;c&quot;</w:Selector>",
                           "<w:OptimizeEnumeration/><w:MaxElements>50</w:MaxElements>",
                           "Dialect=\"http://schemas.microsoft.com/wbem/wsman/1/WQL\">SELECT * FROM X WHERE A=&apos;&lt;&apos;"}) {
    EXPECT_NE(envelope.find(part), std::string::npos) << part;
  }
  EXPECT_NE(NewWinrmMessageId(), NewWinrmMessageId());
  EXPECT_EQ(NewWinrmMessageId().size(), 41u);

  const WmiMethodDefinition* create = WmiSchema::Standard().Find("Win32_Process")->FindMethod("Create");
  WmiObject in = create->SpawnInParameters();
  ASSERT_EQ(in.Put("CurrentDirectory", WmiValue::Text("C:\\")), kSOk);
  ASSERT_EQ(in.Put("CommandLine", WmiValue::Text("notepad.exe")), kSOk);
  std::vector<std::string> order;
  for (const auto& p : create->inParameters) order.push_back(p.name);
  const std::string body = BuildInvokeBody(WinrmResourceUri("root\\cimv2", "Win32_Process"), "Create", &in, order);
  EXPECT_EQ(body,
            "<p:Create_INPUT xmlns:p=\"http://schemas.microsoft.com/wbem/wsman/1/wmi/root/cimv2/Win32_Process\" "
            "xmlns:cim=\"http://schemas.dmtf.org/wbem/wscim/1/common\"><p:CommandLine>notepad.exe</p:CommandLine>"
            "<p:CurrentDirectory>C:\\</p:CurrentDirectory></p:Create_INPUT>");
}

}  // namespace
}  // namespace qv
