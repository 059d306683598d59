// What comes back from a model: digging the JSON object out of the answer
// text, reading it into an AiResponse (every field checked for its type, since
// the answer is outside input), building the new pattern body from it, and
// the chat text that shows it.
import { generateNode } from '../model/generator';
import { parsePattern } from '../model/parser';
import { walkNodes } from '../model/tree';
import type { RegexNode } from '../model/types';

export interface AiResponse {
  pattern: string;
  flags: string[];
  explanation: string;
  notes: string[];
  testText: string;
  annotations?: Record<string, string>;
  description?: string;
  model: string;
}

const CONTROL = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\u007F]/g;

export function parseAiJson(text: string, provider: string): unknown {
  const stripped = text.replace(/```(?:json\n)?/g, '').trim();
  try {
    return JSON.parse(stripped) as unknown;
  } catch {
    /* look for an object inside */
  }
  const candidates: string[] = [];
  let depth = 0;
  let start = -1;
  for (let i = 0; i < stripped.length; i += 1) {
    const c = stripped[i];
    if (c === '{') {
      if (depth === 0) start = i;
      depth += 1;
    } else if (c === '}') {
      depth -= 1;
      if (depth === 0 && start >= 0) {
        candidates.push(stripped.slice(start, i + 1));
        start = -1;
      }
    }
  }
  candidates.sort((a, b) => b.length - a.length);
  for (const candidate of candidates) {
    try {
      return JSON.parse(candidate.replace(CONTROL, '')) as unknown;
    } catch {
      /* next */
    }
  }
  throw new Error(`${provider} response did not contain valid JSON (${text.length} chars).`);
}

const textList = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);

export function toAiResponse(text: string, provider: string, model: string): AiResponse {
  const value = parseAiJson(text, provider);
  const o = typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  const out: AiResponse = {
    pattern: typeof o.pattern === 'string' ? o.pattern : '',
    flags: textList(o.flags),
    explanation: typeof o.explanation === 'string' ? o.explanation : '',
    notes: textList(o.notes),
    testText: typeof o.testText === 'string' ? o.testText : '',
    model,
  };
  if (typeof o.annotations === 'object' && o.annotations !== null && !Array.isArray(o.annotations)) {
    out.annotations = Object.fromEntries(
      Object.entries(o.annotations as Record<string, unknown>).filter((e): e is [string, string] => typeof e[1] === 'string'),
    );
  }
  if (typeof o.description === 'string') out.description = o.description;
  return out;
}

const ANSWER_FLAGS = new Set(['g', 'i', 'm', 's', 'u', 'x']);

/** The answer's flags that are one of the letters the editor takes. */
export function answerFlags(flags: readonly string[]): string[] {
  return flags.filter((f) => ANSWER_FLAGS.has(f));
}

/**
 * The new body of an answer, parsed as JavaScript with no flags, with the
 * answer's labels set on the nodes whose JavaScript text they name. Throws on
 * a parser limit or a node the generator cannot write.
 */
export function buildAnswerBody(answer: AiResponse): RegexNode[] {
  const model = parsePattern(answer.pattern, [], 'javascript');
  const labels = answer.annotations;
  if (labels && Object.keys(labels).length > 0) {
    walkNodes(model.body, (node) => {
      const source = generateNode(node, 'javascript');
      if (Object.prototype.hasOwnProperty.call(labels, source)) {
        node.annotation = { label: labels[source].slice(0, 200), aiGenerated: true };
      }
    });
  }
  return model.body;
}

export const NO_RESPONSE = 'No response received.';

export function formatAiReply(answer: AiResponse): string {
  const blocks: string[] = [];
  if (answer.explanation !== '') blocks.push(answer.explanation);
  if (answer.pattern !== '') blocks.push(`\`/${answer.pattern}/${answer.flags.join('')}\``);
  if (answer.notes.length > 0) blocks.push(answer.notes.join('\n'));
  return blocks.length > 0 ? blocks.join('\n\n') : NO_RESPONSE;
}
