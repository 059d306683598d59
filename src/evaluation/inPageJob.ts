// One in-page matching job as a worker does it, and the messages to and
// from that worker. Replies carry offsets in transferable buffers (see
// `matchCompact`); the texts are sliced from the test text by the receiver.
import { matchCompact, replaceCompact, type CompactMatches, type CompactReplace } from '../model/inPage';

export type JobRequest =
  | { id: number; kind: 'match'; pattern: string; flags: string[]; text: string }
  | { id: number; kind: 'replace'; pattern: string; flags: string[]; text: string; template: string };

export type JobReply =
  | { id: number; kind: 'match'; compact: CompactMatches; engineMs: number }
  | { id: number; kind: 'replace'; compact: CompactReplace; engineMs: number };

/** What a worker does with one request: the engine's own time beside the result. */
export function answerJob(request: JobRequest, now: () => number = () => performance.now()): { reply: JobReply; transfer: ArrayBuffer[] } {
  const start = now();
  if (request.kind === 'match') {
    const compact = matchCompact(request.pattern, request.flags, request.text);
    const reply: JobReply = { id: request.id, kind: 'match', compact, engineMs: now() - start };
    return { reply, transfer: [compact.offsets.buffer as ArrayBuffer] };
  }
  const compact = replaceCompact(request.pattern, request.flags, request.text, request.template);
  const reply: JobReply = { id: request.id, kind: 'replace', compact, engineMs: now() - start };
  return { reply, transfer: [compact.spans.buffer as ArrayBuffer, compact.insertedLengths.buffer as ArrayBuffer] };
}

