// The request and reply records of the engine line protocol, as this program
// reads and writes them (AppJsonContext).
using System.Collections.Generic;

namespace TavelBrook.CSharpEngine
{
    sealed class SidecarRequest
    {
        public string Op = "test";
        public string Pattern = "";
        public string Flags = "";
        public string Text = "";
        public string Replacement;
    }

    sealed class MatchDto
    {
        public string Match = "";
        public int Index;
        public List<string> Captures = new List<string>();
        // Named groups in the order they were added: a list of pairs keeps it.
        public List<KeyValuePair<string, string>> Groups = new List<KeyValuePair<string, string>>();
    }

    sealed class OkResponse
    {
        public string Status { get { return "ok"; } }
        public List<MatchDto> Matches = new List<MatchDto>();
    }

    sealed class ErrorResponse
    {
        public string Status { get { return "error"; } }
        public string Message = "";
    }
}
