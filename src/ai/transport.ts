// One chat request to the chosen provider in its wire kind, sent through the
// program's HTTP client (which refuses URLs outside its allow-list), raced
// against a time-out, and the answer text handed to the parser.
import { fetch as httpFetch } from '../platform/plugins/http';
import type { AiMessage } from '../state/slices/ai';
import { toAiResponse, type AiResponse } from './answer';
import { buildSystemPrompt, buildUserTurn, normalizeChatText } from './prompt';
import { API_ORIGINS, PRODUCT_SITE, providerInfo, qwenBaseUrl } from './providers';

export interface AiRequest {
  provider: string;
  apiKey: string;
  model: string;
  baseUrl: string;
  qwenRegion: string;
  qwenWorkspaceId: string;
  messages: AiMessage[];
  regexInput: string;
  flagStr: string;
  testText: string;
  flavor: string;
  locale: string;
}

export const HOSTED_TIMEOUT_MS = 30_000;
export const LOCAL_TIMEOUT_MS = 180_000;
/** How much longer the page waits than the program's own time-out. */
const PROGRAM_TIMEOUT_GRACE_MS = 5_000;

export class AiTimeoutError extends Error {
  constructor() {
    super('Request timed out');
    this.name = 'AiTimeoutError';
  }
}

/** The function that carries a request; tests put a stand-in here. */
export const aiTransport = { fetch: httpFetch };

export async function postAiJson(
  url: string, headers: Record<string, string>, body: unknown, timeoutMs: number,
): Promise<Record<string, unknown>> {
  const request = (async () => {
    // The program ends the request itself when the time is up, so one that
    // is abandoned here does not wait on a silent provider for ever.
    const res = await aiTransport.fetch(url, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', ...headers },
      body: JSON.stringify(body),
      timeout: timeoutMs,
    }).catch((err: unknown) => {
      throw err instanceof DOMException && err.name === 'TimeoutError' ? new AiTimeoutError() : err;
    });
    const text = await res.text();
    let parsed: Record<string, unknown> = {};
    try {
      const value: unknown = JSON.parse(text);
      if (typeof value === 'object' && value !== null) parsed = value as Record<string, unknown>;
    } catch {
      /* a body that is not JSON counts as an empty object */
    }
    if (res.status >= 400) {
      const error = parsed.error as Record<string, unknown> | undefined;
      const message =
        (error && typeof error === 'object' && typeof error.message === 'string' && error.message)
        || (typeof parsed.message === 'string' && parsed.message)
        || `Request failed (${res.status}): ${text.slice(0, 200)}`;
      throw new Error(message);
    }
    return parsed;
  })();
  // The program's own time-out ends the request and answers first; this one
  // only covers a program that never answers. Were it the first, a provider
  // answering between the two would send its answer to a page that has
  // moved on, and WebKit's UI process has crashed on such answers.
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new AiTimeoutError()), timeoutMs + PROGRAM_TIMEOUT_GRACE_MS);
  });
  // The late result of a request that lost the race is dropped.
  request.catch(() => undefined);
  try {
    return await Promise.race([request, timeout]);
  } finally {
    clearTimeout(timer);
  }
}

interface Turn {
  role: 'user' | 'assistant';
  content: string;
}

function history(messages: readonly AiMessage[]): Turn[] {
  const out: Turn[] = [];
  for (const m of messages) {
    const content = normalizeChatText(typeof m.content === 'string' ? m.content : '');
    if (content === '') continue;
    out.push({ role: m.role === 'user' ? 'user' : 'assistant', content });
  }
  return out;
}

const CHAT_PATHS: Record<string, { path: string; name: string }> = {
  openai: { path: `${API_ORIGINS.openai}/v1/chat/completions`, name: 'OpenAI' },
  deepseek: { path: `${API_ORIGINS.deepseek}/chat/completions`, name: 'DeepSeek' },
  mistral: { path: `${API_ORIGINS.mistral}/v1/chat/completions`, name: 'Mistral' },
  groq: { path: `${API_ORIGINS.groq}/openai/v1/chat/completions`, name: 'Groq' },
  openrouter: { path: `${API_ORIGINS.openrouter}/api/v1/chat/completions`, name: 'OpenRouter' },
  xai: { path: `${API_ORIGINS.xai}/v1/chat/completions`, name: 'xAI' },
};

/** Where a chat request goes: the provider's own endpoint, or for the
 * custom slot the OpenAI-compatible server the user named. A key is only
 * ever sent to the address it was configured for, so the custom slot never
 * falls back to a hosted provider's address. */
function chatEndpoint(req: AiRequest): { path: string; name: string } {
  if (req.provider === 'qwen') {
    const base = qwenBaseUrl({ baseUrl: req.baseUrl, qwenRegion: req.qwenRegion as 'intl', qwenWorkspaceId: req.qwenWorkspaceId });
    return { path: `${base}/chat/completions`, name: 'Qwen' };
  }
  if (req.provider === 'custom') {
    const base = req.baseUrl.trim();
    if (base === '') throw new Error('Set a Custom base URL in Settings before using this provider.');
    return { path: `${base.endsWith('/') ? base.slice(0, -1) : base}/chat/completions`, name: 'OpenAI' };
  }
  return CHAT_PATHS[req.provider];
}

function chatAnswer(reply: Record<string, unknown>): string {
  const choices = reply.choices;
  if (!Array.isArray(choices) || typeof choices[0] !== 'object' || choices[0] === null) return '';
  const message = (choices[0] as Record<string, unknown>).message as Record<string, unknown> | undefined;
  return message && typeof message.content === 'string' ? message.content : '';
}

function chatMessages(req: AiRequest, system: string, userTurn: string): unknown[] {
  return [{ role: 'system', content: system }, ...history(req.messages), { role: 'user', content: userTurn }];
}

const GEMINI_SCHEMA = {
  type: 'OBJECT',
  properties: {
    pattern: { type: 'STRING' },
    flags: { type: 'ARRAY', items: { type: 'STRING' } },
    explanation: { type: 'STRING' },
    notes: { type: 'ARRAY', items: { type: 'STRING' } },
    testText: { type: 'STRING' },
    annotations: { type: 'OBJECT' },
    description: { type: 'STRING' },
  },
  required: ['pattern', 'flags', 'explanation', 'notes', 'testText', 'annotations', 'description'],
};

export async function requestAiCompletion(req: AiRequest): Promise<AiResponse> {
  const info = providerInfo(req.provider);
  if (!info) throw new Error(`Unknown AI provider: ${req.provider}`);
  const system = buildSystemPrompt(req.flavor, req.locale);
  const userTurn = buildUserTurn(req.regexInput, req.flagStr, req.testText);

  if (info.kind === 'local') {
    if (req.model === '') throw new Error(`Set a ${info.shortName} model name in Settings before using this provider.`);
    const base = req.baseUrl !== '' ? req.baseUrl : info.defaultBaseUrl;
    const url = `${base.endsWith('/') ? base.slice(0, -1) : base}/chat/completions`;
    const reply = await postAiJson(url, {}, { model: req.model, messages: chatMessages(req, system, userTurn) }, LOCAL_TIMEOUT_MS);
    return toAiResponse(chatAnswer(reply), info.shortName, req.model);
  }

  if (info.kind === 'messages') {
    const model = req.model || info.requestModel;
    const reply = await postAiJson(`${API_ORIGINS.claude}/v1/messages`, {
      'x-api-key': req.apiKey,
      'anthropic-version': '2023-06-01',
      'anthropic-dangerous-direct-browser-access': 'true',
    }, {
      model,
      max_tokens: 1500,
      system,
      messages: [...history(req.messages), { role: 'user', content: userTurn }],
    }, HOSTED_TIMEOUT_MS);
    const content = Array.isArray(reply.content) ? reply.content : [];
    const text = content
      .filter((b): b is Record<string, unknown> => typeof b === 'object' && b !== null && (b as Record<string, unknown>).type === 'text')
      .map((b) => (typeof b.text === 'string' ? b.text : ''))
      .join('')
      .trim();
    return toAiResponse(text, 'Claude', model);
  }

  if (info.kind === 'generateContent') {
    const model = req.model || info.requestModel;
    const contents = [
      ...history(req.messages).map((m) => ({ role: m.role === 'user' ? 'user' : 'model', parts: [{ text: m.content }] })),
      { role: 'user', parts: [{ text: `${system}\n\n${userTurn}` }] },
    ];
    const reply = await postAiJson(
      `${API_ORIGINS.gemini}/v1beta/models/${encodeURIComponent(model)}:generateContent`,
      { 'x-goog-api-key': req.apiKey },
      { contents, generationConfig: { responseMimeType: 'application/json', responseSchema: GEMINI_SCHEMA } },
      HOSTED_TIMEOUT_MS,
    );
    const candidates = Array.isArray(reply.candidates) ? reply.candidates : [];
    const first = candidates[0] as Record<string, unknown> | undefined;
    const content = first && typeof first.content === 'object' && first.content !== null ? (first.content as Record<string, unknown>) : {};
    const parts = Array.isArray(content.parts) ? content.parts : [];
    const text = parts
      .map((p) => (typeof p === 'object' && p !== null && typeof (p as Record<string, unknown>).text === 'string' ? (p as Record<string, string>).text : ''))
      .join('')
      .trim();
    return toAiResponse(text, 'Gemini', model);
  }

  const model = req.model || info.requestModel;
  const row = chatEndpoint(req);
  const headers: Record<string, string> = { Authorization: `Bearer ${req.apiKey}` };
  if (req.provider === 'openrouter') {
    headers['HTTP-Referer'] = PRODUCT_SITE;
    headers['X-Title'] = 'TavelBrook';
  }
  const reply = await postAiJson(row.path, headers, {
    model,
    messages: chatMessages(req, system, userTurn),
    response_format: { type: 'json_object' },
  }, HOSTED_TIMEOUT_MS);
  return toAiResponse(chatAnswer(reply).trim(), row.name, model);
}
