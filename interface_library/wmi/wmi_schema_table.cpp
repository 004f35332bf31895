// The standard schema's table: the WMI classes that the audit, the service
// actions, the console's searches, its WMI browser and its process and
// registry actions read or call, with the CIM types their maker documents.
// Properties not listed here are still read from recorded machines (typed by
// their written form); methods not listed cannot be called.
//
// Superclasses come before the classes that derive from them.
#include "interface_library/wmi/wmi_schema.h"

namespace qv {
namespace {

// The properties of every managed device class.
#define QV_WMI_DEVICE_PROPERTIES                                                                                  \
  "uint16 Availability; string Caption; uint32 ConfigManagerErrorCode; boolean ConfigManagerUserConfig;"       \
  "string CreationClassName; string Description; key string DeviceID; boolean ErrorCleared;"                   \
  "string ErrorDescription; datetime InstallDate; uint32 LastErrorCode; string Name; string PNPDeviceID;"      \
  "uint16[] PowerManagementCapabilities; boolean PowerManagementSupported; string Status; uint16 StatusInfo;"  \
  "string SystemCreationClassName; string SystemName;"

// The properties shared by the security centre's product classes of both
// namespaces (the older one answers productEnabled, the newer productState).
#define QV_WMI_SECURITY_PRODUCT_PROPERTIES                                                                     \
  "string companyName; string displayName; boolean enabled; key string instanceGuid;"                       \
  "boolean onAccessScanningEnabled; string pathToSignedProductExe; string pathToSignedReportingExe;"         \
  "boolean productEnabled; uint32 productState; boolean productUptoDate; string timestamp; string versionNumber;"

constexpr WmiClassDeclaration kDeclarations[] = {
    // System.
    {"Win32_OperatingSystem", "",
     "string BootDevice; string BuildNumber; string BuildType; string Caption; string CodeSet; string CountryCode;"
     "string CreationClassName; string CSCreationClassName; string CSDVersion; string CSName; sint16 CurrentTimeZone;"
     "boolean DataExecutionPrevention_32BitApplications; boolean DataExecutionPrevention_Available;"
     "boolean DataExecutionPrevention_Drivers; uint8 DataExecutionPrevention_SupportPolicy; boolean Debug;"
     "string Description; boolean Distributed; uint32 EncryptionLevel; uint8 ForegroundApplicationBoost;"
     "uint64 FreePhysicalMemory; uint64 FreeSpaceInPagingFiles; uint64 FreeVirtualMemory; datetime InstallDate;"
     "uint32 LargeSystemCache; datetime LastBootUpTime; datetime LocalDateTime; string Locale; string Manufacturer;"
     "uint32 MaxNumberOfProcesses; uint64 MaxProcessMemorySize; string[] MUILanguages; key string Name;"
     "uint32 NumberOfLicensedUsers; uint32 NumberOfProcesses; uint32 NumberOfUsers; uint32 OperatingSystemSKU;"
     "string Organization; string OSArchitecture; uint32 OSLanguage; uint32 OSProductSuite; uint16 OSType;"
     "string OtherTypeDescription; boolean PAEEnabled; string PlusProductID; string PlusVersionNumber;"
     "boolean PortableOperatingSystem; boolean Primary; uint32 ProductType; string RegisteredUser;"
     "string SerialNumber; uint16 ServicePackMajorVersion; uint16 ServicePackMinorVersion;"
     "uint64 SizeStoredInPagingFiles; string Status; uint32 SuiteMask; string SystemDevice; string SystemDirectory;"
     "string SystemDrive; uint64 TotalSwapSpaceSize; uint64 TotalVirtualMemorySize; uint64 TotalVisibleMemorySize;"
     "string Version; string WindowsDirectory",
     "uint32 Reboot(); uint32 Shutdown(); uint32 Win32Shutdown(in sint32 Flags, in sint32 Reserved);"
     "uint32 Win32ShutdownTracker(in uint32 Timeout, in string Comment, in uint32 ReasonCode, in sint32 Flags);"
     "uint32 SetDateTime(in datetime LocalDateTime)"},
    {"Win32_ComputerSystem", "",
     "uint16 AdminPasswordStatus; boolean AutomaticManagedPagefile; boolean AutomaticResetBootOption;"
     "string BootupState; string Caption; uint16 ChassisBootupState; string CreationClassName;"
     "sint16 CurrentTimeZone; boolean DaylightInEffect; string Description; string DNSHostName; string Domain;"
     "uint16 DomainRole; boolean EnableDaylightSavingsTime; boolean HypervisorPresent; string Manufacturer;"
     "string Model; key string Name; uint32 NumberOfLogicalProcessors; uint32 NumberOfProcessors;"
     "boolean PartOfDomain; uint16 PCSystemType; uint16 PowerState; string PrimaryOwnerContact;"
     "string PrimaryOwnerName; string[] Roles; string Status; string SystemFamily; string SystemSKUNumber;"
     "string SystemType; uint16 ThermalState; uint64 TotalPhysicalMemory; string UserName; uint16 WakeUpType;"
     "string Workgroup",
     "uint32 Rename(in string Name, in string Password, in string UserName)"},
    {"Win32_ComputerSystemProduct", "",
     "string Caption; string Description; key string IdentifyingNumber; key string Name; string SKUNumber;"
     "string UUID; string Vendor; key string Version",
     ""},
    {"Win32_BIOS", "",
     "uint16[] BiosCharacteristics; string[] BIOSVersion; string Caption; string Description; string Manufacturer;"
     "key string Name; boolean PrimaryBIOS; datetime ReleaseDate; string SerialNumber; string SMBIOSBIOSVersion;"
     "uint16 SMBIOSMajorVersion; uint16 SMBIOSMinorVersion; boolean SMBIOSPresent; key string SoftwareElementID;"
     "key uint16 SoftwareElementState; string Status; key uint16 TargetOperatingSystem; key string Version",
     ""},
    {"Win32_BootConfiguration", "",
     "string BootDirectory; string Caption; string ConfigurationPath; string Description; string LastDrive;"
     "key string Name; string ScratchDirectory; string SettingID; string TempDirectory",
     ""},
    {"Win32_PhysicalMemoryArray", "",
     "string Caption; string CreationClassName; string Description; uint16 Location; uint32 MaxCapacity;"
     "uint64 MaxCapacityEx; uint16 MemoryDevices; uint16 MemoryErrorCorrection; string Model; string Name;"
     "string Status; key string Tag; uint16 Use",
     ""},
    {"Win32_PhysicalMemory", "",
     "string BankLabel; uint64 Capacity; string Caption; uint32 ConfiguredClockSpeed; uint32 ConfiguredVoltage;"
     "key string CreationClassName; uint16 DataWidth; string Description; string DeviceLocator; uint16 FormFactor;"
     "uint32 InterleaveDataDepth; uint32 InterleavePosition; string Manufacturer; uint16 MemoryType; string Name;"
     "string PartNumber; uint32 PositionInRow; string SerialNumber; uint32 SMBIOSMemoryType; uint32 Speed;"
     "string Status; key string Tag; uint16 TotalWidth; uint16 TypeDetail",
     ""},
    {"Win32_Processor", "",
     QV_WMI_DEVICE_PROPERTIES
     "uint16 AddressWidth; uint16 Architecture; uint16 CpuStatus; uint32 CurrentClockSpeed; uint16 CurrentVoltage;"
     "uint16 DataWidth; uint32 ExtClock; uint16 Family; uint32 L2CacheSize; uint32 L2CacheSpeed;"
     "uint32 L3CacheSize; uint32 L3CacheSpeed; uint16 Level; uint16 LoadPercentage; string Manufacturer;"
     "uint32 MaxClockSpeed; uint32 NumberOfCores; uint32 NumberOfEnabledCore; uint32 NumberOfLogicalProcessors;"
     "string OtherFamilyDescription; string ProcessorId; uint16 ProcessorType; uint16 Revision; string Role;"
     "string SocketDesignation; string Stepping; uint32 ThreadCount; string UniqueId; uint16 UpgradeMethod;"
     "string Version; uint32 VoltageCaps",
     ""},
    {"CIM_CacheMemory", "",
     QV_WMI_DEVICE_PROPERTIES
     "uint16 Access; uint16 Associativity; uint64 BlockSize; uint16 CacheType; uint32 FlushTimer; uint16 Level;"
     "uint32 LineSize; uint64 NumberOfBlocks; string Purpose; uint16 ReadPolicy; uint16 ReplacementPolicy;"
     "uint16 WritePolicy",
     ""},
    {"Win32_CacheMemory", "CIM_CacheMemory",
     "uint32 CacheSpeed; uint16[] CurrentSRAM; uint16 ErrorCorrectType; uint32 InstalledSize; uint16 Location;"
     "uint32 MaxCacheSize; uint16[] SupportedSRAM",
     ""},
    {"Win32_Account", "",
     "string Caption; string Description; key string Domain; datetime InstallDate; boolean LocalAccount;"
     "key string Name; string SID; uint8 SIDType; string Status",
     ""},
    {"Win32_UserAccount", "Win32_Account",
     "uint32 AccountType; boolean Disabled; string FullName; boolean Lockout; boolean PasswordChangeable;"
     "boolean PasswordExpires; boolean PasswordRequired",
     "uint32 Rename(in string Name)"},

    // Storage.
    {"Win32_DiskDrive", "",
     QV_WMI_DEVICE_PROPERTIES
     "uint32 BytesPerSector; uint16[] Capabilities; string[] CapabilityDescriptions; string FirmwareRevision;"
     "uint32 Index; string InterfaceType; string Manufacturer; boolean MediaLoaded; string MediaType;"
     "string Model; uint32 Partitions; uint32 SCSIBus; uint16 SCSILogicalUnit; uint16 SCSIPort;"
     "uint16 SCSITargetId; uint32 SectorsPerTrack; string SerialNumber; uint32 Signature; uint64 Size;"
     "uint64 TotalCylinders; uint32 TotalHeads; uint64 TotalSectors; uint64 TotalTracks; uint32 TracksPerCylinder",
     ""},
    {"CIM_LogicalDisk", "",
     QV_WMI_DEVICE_PROPERTIES
     "uint16 Access; uint64 BlockSize; uint64 FreeSpace; uint64 NumberOfBlocks; string Purpose; uint64 Size",
     ""},
    {"Win32_LogicalDisk", "CIM_LogicalDisk",
     "boolean Compressed; uint32 DriveType; string FileSystem; uint32 MaximumComponentLength; uint32 MediaType;"
     "string ProviderName; boolean QuotasDisabled; boolean QuotasIncomplete; boolean QuotasRebuilding;"
     "boolean SupportsDiskQuotas; boolean SupportsFileBasedCompression; boolean VolumeDirty; string VolumeName;"
     "string VolumeSerialNumber",
     ""},
    {"Win32_Share", "",
     "uint32 AccessMask; boolean AllowMaximum; string Caption; string Description; datetime InstallDate;"
     "uint32 MaximumAllowed; key string Name; string Path; string Status; uint32 Type",
     "uint32 Create(in string Path, in string Name, in uint32 Type, in uint32 MaximumAllowed, in string Description,"
     "in string Password, in object Access); uint32 Delete()"},
    // Files and folders: the file search asks the common superclass.
    {"CIM_LogicalFile", "",
     "uint32 AccessMask; boolean Archive; string Caption; boolean Compressed; string CompressionMethod;"
     "string CreationClassName; datetime CreationDate; string CSCreationClassName; string CSName;"
     "string Description; string Drive; string EightDotThreeFileName; boolean Encrypted; string EncryptionMethod;"
     "string Extension; string FileName; uint64 FileSize; string FileType; string FSCreationClassName;"
     "string FSName; boolean Hidden; datetime InstallDate; uint64 InUseCount; datetime LastAccessed;"
     "datetime LastModified; key string Name; string Path; boolean Readable; string Status; boolean System;"
     "boolean Writeable",
     ""},
    {"CIM_DataFile", "CIM_LogicalFile", "string Manufacturer; string Version", ""},
    {"Win32_Directory", "CIM_LogicalFile", "", ""},
    {"Win32_CodecFile", "CIM_DataFile", "string Group", ""},

    // Network.
    {"Win32_NetworkAdapterConfiguration", "",
     "boolean ArpAlwaysSourceRoute; boolean ArpUseEtherSNAP; string Caption; string DatabasePath;"
     "string[] DefaultIPGateway; string Description; boolean DHCPEnabled; datetime DHCPLeaseExpires;"
     "datetime DHCPLeaseObtained; string DHCPServer; string DNSDomain; string[] DNSDomainSuffixSearchOrder;"
     "boolean DNSEnabledForWINSResolution; string DNSHostName; string[] DNSServerSearchOrder;"
     "boolean DomainDNSRegistrationEnabled; boolean FullDNSRegistrationEnabled; uint16[] GatewayCostMetric;"
     "key uint32 Index; uint32 InterfaceIndex; string[] IPAddress; uint32 IPConnectionMetric; boolean IPEnabled;"
     "boolean IPFilterSecurityEnabled; string[] IPSubnet; string MACAddress; uint32 MTU; string ServiceName;"
     "string SettingID; uint32 TcpipNetbiosOptions; string WINSPrimaryServer; string WINSSecondaryServer",
     ""},
    {"Win32_NetworkAdapter", "",
     QV_WMI_DEVICE_PROPERTIES
     "string AdapterType; uint16 AdapterTypeId; boolean AutoSense; string GUID; uint32 Index; boolean Installed;"
     "uint32 InterfaceIndex; string MACAddress; string Manufacturer; uint32 MaxNumberControlled; uint64 MaxSpeed;"
     "string NetConnectionID; uint16 NetConnectionStatus; boolean NetEnabled; string[] NetworkAddresses;"
     "string PermanentAddress; boolean PhysicalAdapter; string ProductName; string ServiceName; uint64 Speed;"
     "datetime TimeOfLastReset",
     ""},

    // Devices.
    {"Win32_FloppyDrive", "", QV_WMI_DEVICE_PROPERTIES "string Manufacturer; boolean MediaLoaded; string MediaType", ""},
    {"Win32_USBController", "", QV_WMI_DEVICE_PROPERTIES "string Manufacturer; uint16 ProtocolSupported", ""},
    {"Win32_1394Controller", "", QV_WMI_DEVICE_PROPERTIES "string Manufacturer; uint16 ProtocolSupported", ""},
    {"Win32_InfraredDevice", "", QV_WMI_DEVICE_PROPERTIES "string Manufacturer; uint16 ProtocolSupported", ""},
    {"Win32_PCMCIAController", "", QV_WMI_DEVICE_PROPERTIES "string Manufacturer; uint16 ProtocolSupported", ""},
    {"Win32_Battery", "",
     QV_WMI_DEVICE_PROPERTIES
     "uint16 BatteryStatus; uint16 Chemistry; uint32 DesignCapacity; uint64 DesignVoltage;"
     "uint16 EstimatedChargeRemaining; uint32 EstimatedRunTime; uint32 FullChargeCapacity",
     ""},
    {"Win32_PnPEntity", "",
     QV_WMI_DEVICE_PROPERTIES
     "string ClassGuid; string[] CompatibleID; string[] HardwareID; string Manufacturer; string PNPClass;"
     "boolean Present; string Service",
     ""},
    {"Win32_SystemSlot", "",
     "string Caption; uint16[] ConnectorType; uint16 CurrentUsage; string Description; uint16 MaxDataWidth;"
     "string Model; string Name; boolean Shared; string SlotDesignation; string Status; boolean SupportsHotPlug;"
     "key string Tag",
     ""},
    {"Win32_Printer", "",
     QV_WMI_DEVICE_PROPERTIES
     "uint32 Attributes; uint16[] Capabilities; string[] CapabilityDescriptions; string Comment; boolean Default;"
     "string DriverName; uint32 HorizontalResolution; boolean Local; string Location; boolean Network;"
     "string PortName; uint16 PrinterStatus; string PrintProcessor; string ServerName; string ShareName;"
     "boolean Shared; uint32 VerticalResolution; boolean WorkOffline",
     ""},
    {"CIM_VideoController", "",
     QV_WMI_DEVICE_PROPERTIES
     "uint16[] AcceleratorCapabilities; uint32 CurrentBitsPerPixel; uint32 CurrentHorizontalResolution;"
     "uint64 CurrentNumberOfColors; uint32 CurrentNumberOfColumns; uint32 CurrentNumberOfRows;"
     "uint32 CurrentRefreshRate; uint16 CurrentScanMode; uint32 CurrentVerticalResolution;"
     "uint32 MaxMemorySupported; uint32 MaxRefreshRate; uint32 MinRefreshRate; uint32 NumberOfVideoPages;"
     "uint16 VideoMemoryType; string VideoProcessor",
     ""},
    {"Win32_VideoController", "CIM_VideoController",
     "string AdapterCompatibility; string AdapterDACType; uint32 AdapterRAM; datetime DriverDate;"
     "string DriverVersion; string InfFilename; string InfSection; string InstalledDisplayDrivers;"
     "boolean Monochrome; uint16 VideoArchitecture; string VideoModeDescription",
     ""},
    {"Win32_DesktopMonitor", "",
     QV_WMI_DEVICE_PROPERTIES
     "uint32 Bandwidth; boolean IsLocked; string MonitorManufacturer; string MonitorType;"
     "uint32 PixelsPerXLogicalInch; uint32 PixelsPerYLogicalInch; uint32 ScreenHeight; uint32 ScreenWidth",
     ""},
    {"Win32_SoundDevice", "", QV_WMI_DEVICE_PROPERTIES "string Manufacturer; string ProductName", ""},
    {"Win32_Keyboard", "", QV_WMI_DEVICE_PROPERTIES "string Layout; uint16 NumberOfFunctionKeys", ""},
    {"Win32_PointingDevice", "",
     QV_WMI_DEVICE_PROPERTIES
     "uint16 DeviceInterface; string HardwareType; string Manufacturer; uint8 NumberOfButtons; uint16 PointingType",
     ""},
    {"Win32_PortConnector", "",
     "string Caption; uint16[] ConnectorType; string Description; string ExternalReferenceDesignator;"
     "string InternalReferenceDesignator; string Name; uint16 PortType; key string Tag",
     ""},

    // Software.
    {"Win32_BaseService", "",
     "boolean AcceptPause; boolean AcceptStop; string Caption; string CreationClassName; string Description;"
     "boolean DesktopInteract; string DisplayName; string ErrorControl; uint32 ExitCode; datetime InstallDate;"
     "key string Name; string PathName; uint32 ServiceSpecificExitCode; string ServiceType; boolean Started;"
     "string StartMode; string StartName; string State; string Status; string SystemCreationClassName;"
     "string SystemName; uint32 TagId",
     "uint32 StartService(); uint32 StopService(); uint32 PauseService(); uint32 ResumeService();"
     "uint32 InterrogateService(); uint32 UserControlService(in uint8 ControlCode);"
     "uint32 Create(in string Name, in string DisplayName, in string PathName, in uint8 ServiceType,"
     "  in uint8 ErrorControl, in string StartMode, in boolean DesktopInteract, in string StartName,"
     "  in string StartPassword, in string LoadOrderGroup, in string[] LoadOrderGroupDependencies,"
     "  in string[] ServiceDependencies);"
     "uint32 Change(in string DisplayName, in string PathName, in uint8 ServiceType, in uint8 ErrorControl,"
     "  in string StartMode, in boolean DesktopInteract, in string StartName, in string StartPassword,"
     "  in string LoadOrderGroup, in string[] LoadOrderGroupDependencies, in string[] ServiceDependencies);"
     "uint32 ChangeStartMode(in string StartMode); uint32 Delete()"},
    {"Win32_Service", "Win32_BaseService",
     "uint32 CheckPoint; boolean DelayedAutoStart; uint32 ProcessId; uint32 WaitHint", ""},
    {"Win32_SystemDriver", "Win32_BaseService", "", ""},
    {"Win32_Process", "",
     "string Caption; string CommandLine; string CreationClassName; datetime CreationDate; string CSCreationClassName;"
     "string CSName; string Description; string ExecutablePath; uint16 ExecutionState; key string Handle;"
     "uint32 HandleCount; datetime InstallDate; uint64 KernelModeTime; uint32 MaximumWorkingSetSize;"
     "uint32 MinimumWorkingSetSize; string Name; string OSCreationClassName; string OSName;"
     "uint64 OtherOperationCount; uint64 OtherTransferCount; uint32 PageFaults; uint32 PageFileUsage;"
     "uint32 ParentProcessId; uint32 PeakPageFileUsage; uint64 PeakVirtualSize; uint32 PeakWorkingSetSize;"
     "uint32 Priority; uint64 PrivatePageCount; uint32 ProcessId; uint32 QuotaNonPagedPoolUsage;"
     "uint32 QuotaPagedPoolUsage; uint32 QuotaPeakNonPagedPoolUsage; uint32 QuotaPeakPagedPoolUsage;"
     "uint64 ReadOperationCount; uint64 ReadTransferCount; uint32 SessionId; string Status;"
     "datetime TerminationDate; uint32 ThreadCount; uint64 UserModeTime; uint64 VirtualSize; string WindowsVersion;"
     "uint64 WorkingSetSize; uint64 WriteOperationCount; uint64 WriteTransferCount",
     "uint32 Create(in string CommandLine, in string CurrentDirectory, in object ProcessStartupInformation,"
     "  out uint32 ProcessId);"
     "uint32 Terminate(in uint32 Reason); uint32 SetPriority(in sint32 Priority);"
     "uint32 GetOwner(out string Domain, out string User); uint32 GetOwnerSid(out string Sid)"},
    {"Win32_QuickFixEngineering", "",
     "string Caption; string CSName; string Description; string FixComments; key string HotFixID;"
     "datetime InstallDate; string InstalledBy; string InstalledOn; string Name; key string ServicePackInEffect;"
     "string Status",
     ""},
    {"Win32_Product", "",
     "uint16 AssignmentType; string Caption; string Description; string HelpLink; string HelpTelephone;"
     "key string IdentifyingNumber; string InstallDate; datetime InstallDate2; string InstallLocation;"
     "string InstallSource; sint16 InstallState; string Language; string LocalPackage; key string Name;"
     "string PackageCache; string PackageCode; string PackageName; string ProductID; string RegCompany;"
     "string RegOwner; string SKUNumber; string Transforms; string URLInfoAbout; string URLUpdateInfo;"
     "string Vendor; key string Version; uint32 WordCount",
     ""},
    {"Win32_Environment", "",
     "string Caption; string Description; datetime InstallDate; key string Name; string Status;"
     "boolean SystemVariable; key string UserName; string VariableValue",
     ""},
    {"StdRegProv", "", "",
     "uint32 EnumKey(in uint32 hDefKey, in string sSubKeyName, out string[] sNames);"
     "uint32 EnumValues(in uint32 hDefKey, in string sSubKeyName, out string[] sNames, out sint32[] Types);"
     "uint32 GetStringValue(in uint32 hDefKey, in string sSubKeyName, in string sValueName, out string sValue);"
     "uint32 GetExpandedStringValue(in uint32 hDefKey, in string sSubKeyName, in string sValueName,"
     "  out string sValue);"
     "uint32 GetMultiStringValue(in uint32 hDefKey, in string sSubKeyName, in string sValueName,"
     "  out string[] sValue);"
     "uint32 GetDWORDValue(in uint32 hDefKey, in string sSubKeyName, in string sValueName, out uint32 uValue)"},

    // Security centre (root\SecurityCenter and root\SecurityCenter2).
    {"AntiVirusProduct", "", QV_WMI_SECURITY_PRODUCT_PROPERTIES, ""},
    {"AntiSpyWareProduct", "", QV_WMI_SECURITY_PRODUCT_PROPERTIES, ""},
    {"FireWallProduct", "", QV_WMI_SECURITY_PRODUCT_PROPERTIES, ""},
};

#undef QV_WMI_DEVICE_PROPERTIES
#undef QV_WMI_SECURITY_PRODUCT_PROPERTIES

}  // namespace

std::span<const WmiClassDeclaration> StandardWmiClassDeclarations() { return kDeclarations; }

}  // namespace qv
