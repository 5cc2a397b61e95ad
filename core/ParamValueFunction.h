#pragma once

// The SQL function ParamValue(type, kind, owner) the lists read their
// parameter columns with (see ClientListSql::ParamColumns).
namespace ParamValueFunction {

// Adds the function to every connection opened afterwards (once per process).
void Add();

}  // namespace ParamValueFunction
