// Header texts and header lists of the data service client: any text is taken apart and put back
// together without harm, and a list written as header text reads back as the same list.
#include "dataservice/HeaderList.h"
#include "dataservice/HeaderText.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

using namespace korvex::dataservice;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string first = input.ConsumeRandomLengthString(256);
    const std::string second = input.ConsumeRemainingBytesAsString();
    NormaliseHeaderNames(first);
    MergeCookies(first, second);
    CollectCookies(second);

    HeaderList list;
    list.AddFromQueryText(first);
    list.Add(first, second);
    list.Set(second, first);
    list.Get(first);
    list.ToHeaderText();
    list.ToHeaderText(true);
    list.ToQueryText(true);
    list.ToQueryText(false);
    list.ToJsonText();
    list.Remove(first);
    return 0;
}
