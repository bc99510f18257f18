#include "foundation/IpHelper.h"

#include "foundation/SystemInfo.h"
#include "foundation/UniqueHandle.h"

namespace {

class SystemIpHelperImpl final : public IpHelperApi {
public:
    bool ReadPhysicalAdapters(std::vector<PhysicalAdapter>* out) override {
        std::vector<BYTE> buffer;
        ULONG size = 16 * 1024;
        ULONG status = ERROR_BUFFER_OVERFLOW;
        // The list may grow between the size question and the read.
        for (int attempt = 0; attempt < 3 && status == ERROR_BUFFER_OVERFLOW; ++attempt) {
            buffer.resize(size);
            status = ::GetAdaptersAddresses(AF_UNSPEC, 0, nullptr,
                                            reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
        }
        if (status != ERROR_SUCCESS)
            return false;
        for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
             adapter = adapter->Next) {
            PhysicalAdapter entry;
            entry.ifIndex = adapter->IfIndex;
            entry.address.assign(adapter->PhysicalAddress, adapter->PhysicalAddress + adapter->PhysicalAddressLength);
            out->push_back(std::move(entry));
        }
        return true;
    }

    bool ReadAdapterInfo(std::deque<IP_ADAPTER_INFO>* out) override {
        ULONG size = 0;
        if (::GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0)
            return false;
        std::vector<BYTE> buffer(size);
        auto* first = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
        if (::GetAdaptersInfo(first, &size) != ERROR_SUCCESS)
            return false;
        for (IP_ADAPTER_INFO* adapter = first; adapter != nullptr; adapter = adapter->Next) {
            out->push_back(*adapter);
            out->back().Next = nullptr;
        }
        return true;
    }

    bool ReadInterfaceCounters(std::vector<InterfaceCounter>* out) override {
        return IsOsBelowVista() ? ReadIfTable(out) : ReadIfTable2(out);
    }

private:
    static bool ReadIfTable(std::vector<InterfaceCounter>* out) {
        ULONG size = 0;
        if (::GetIfTable(nullptr, &size, FALSE) != ERROR_INSUFFICIENT_BUFFER || size == 0)
            return false;
        std::vector<BYTE> buffer(size);
        auto* table = reinterpret_cast<MIB_IFTABLE*>(buffer.data());
        if (::GetIfTable(table, &size, FALSE) != NO_ERROR)
            return false;
        for (DWORD row = 0; row < table->dwNumEntries; ++row) {
            InterfaceCounter counter;
            counter.ifIndex = table->table[row].dwIndex;
            counter.inOctets = table->table[row].dwInOctets;
            out->push_back(counter);
        }
        return true;
    }

    static bool ReadIfTable2(std::vector<InterfaceCounter>* out) {
        using GetIfTable2Fn = DWORD(WINAPI*)(PMIB_IF_TABLE2*);
        using FreeMibTableFn = VOID(WINAPI*)(PVOID);
        UniqueModule library(::LoadLibraryW(L"Iphlpapi.dll"));
        if (!library)
            return false;
        const auto getIfTable2 =
            reinterpret_cast<GetIfTable2Fn>(reinterpret_cast<void*>(::GetProcAddress(library.get(), "GetIfTable2")));
        const auto freeMibTable =
            reinterpret_cast<FreeMibTableFn>(reinterpret_cast<void*>(::GetProcAddress(library.get(), "FreeMibTable")));
        if (getIfTable2 == nullptr || freeMibTable == nullptr)
            return false;
        MIB_IF_TABLE2* table = nullptr;
        if (getIfTable2(&table) != NO_ERROR || table == nullptr)
            return false;
        for (ULONG row = 0; row < table->NumEntries; ++row) {
            InterfaceCounter counter;
            counter.ifIndex = table->Table[row].InterfaceIndex;
            counter.inOctets = table->Table[row].InOctets;
            counter.hasAlias = true;
            counter.alias = table->Table[row].Alias;
            out->push_back(std::move(counter));
        }
        freeMibTable(table);
        return true;
    }
};

} // namespace

IpHelperApi& SystemIpHelper() {
    static SystemIpHelperImpl helper;
    return helper;
}
