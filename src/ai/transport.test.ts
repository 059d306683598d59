import type { HttpInit, HttpResponse } from '../platform/plugins/http';
import { aiTransport, AiTimeoutError, requestAiCompletion, type AiRequest } from './transport';
import { fetchModelList, modelListTransport } from './models';

interface Sent {
  url: string;
  headers: Record<string, string>;
  body: Record<string, unknown>;
}

const realFetch = aiTransport.fetch;
let sent: Sent[] = [];

function reply(status: number, body: string): void {
  aiTransport.fetch = async (url: string, init: HttpInit = {}) => {
    sent.push({ url, headers: init.headers ?? {}, body: JSON.parse(init.body ?? '{}') as Record<string, unknown> });
    return { status, ok: status < 300, statusText: '', url, headers: new Map(), text: async () => body, json: async () => JSON.parse(body) } as HttpResponse;
  };
}

const answer = JSON.stringify({ pattern: 'a+', flags: ['g'], explanation: 'e', notes: [], testText: '', description: 'matches a' });
const chat = (content: string) => JSON.stringify({ choices: [{ message: { content } }] });

const request = (over: Partial<AiRequest>): AiRequest => ({
  provider: 'openai', apiKey: 'KEY', model: '', baseUrl: '', qwenRegion: '', qwenWorkspaceId: '',
  messages: [{ role: 'user', content: 'earlier  \r\n' }, { role: 'assistant', content: '   ' }, { role: 'user', content: 'now' }],
  regexInput: 'x', flagStr: 'g', testText: '', flavor: 'JavaScript', locale: 'nl', ...over,
});

beforeEach(() => {
  sent = [];
});
afterEach(() => {
  aiTransport.fetch = realFetch;
  vi.useRealTimers();
});

describe('wire kinds', () => {
  it('chat completions: bearer, system first, history normalised, user turn last, json response format', async () => {
    reply(200, chat(`  ${answer}  `));
    const res = await requestAiCompletion(request({}));
    expect(res).toMatchObject({ pattern: 'a+', model: 'gpt-4o-mini' });
    const [{ url, headers, body }] = sent;
    expect(url).toBe('https://api.openai.com/v1/chat/completions');
    expect(headers).toEqual({ 'Content-Type': 'application/json', Authorization: 'Bearer KEY' });
    expect(Object.keys(body)).toEqual(['model', 'messages', 'response_format']);
    const msgs = body.messages as { role: string; content: string }[];
    expect(msgs.map((m) => m.role)).toEqual(['system', 'user', 'user', 'user']);
    expect(msgs[0].content).toContain('Reply in Dutch. ');
    expect(msgs[1].content).toBe('earlier');
    expect(msgs[3].content.startsWith('<current_pattern>/x/g</current_pattern>')).toBe(true);
    expect(body.response_format).toEqual({ type: 'json_object' });
  });

  it('openrouter adds exactly the referer and title headers', async () => {
    reply(200, chat(answer));
    await requestAiCompletion(request({ provider: 'openrouter' }));
    expect(sent[0].url).toBe('https://openrouter.ai/api/v1/chat/completions');
    expect(sent[0].headers).toEqual({
      'Content-Type': 'application/json', Authorization: 'Bearer KEY', 'HTTP-Referer': 'https://tavelbrook.app', 'X-Title': 'TavelBrook',
    });
  });

  it.each([
    [{ provider: 'qwen', qwenRegion: 'us' }, 'https://dashscope-us.aliyuncs.com/compatible-mode/v1/chat/completions'],
    [{ provider: 'qwen', qwenRegion: 'eu', qwenWorkspaceId: 'ws-abc' }, 'https://ws-abc.eu-central-1.maas.aliyuncs.com/compatible-mode/v1/chat/completions'],
    [{ provider: 'qwen', qwenRegion: 'eu', qwenWorkspaceId: 'evil.com/x?' }, 'https://dashscope-intl.aliyuncs.com/compatible-mode/v1/chat/completions'],
    [{ provider: 'groq' }, 'https://api.groq.com/openai/v1/chat/completions'],
    [{ provider: 'deepseek' }, 'https://api.deepseek.com/chat/completions'],
    [{ provider: 'custom', baseUrl: 'http://127.0.0.1:9000/v1/' }, 'http://127.0.0.1:9000/v1/chat/completions'],
    [{ provider: 'ollama', model: 'llama3', baseUrl: 'http://localhost:11434/v1/' }, 'http://localhost:11434/v1/chat/completions'],
    [{ provider: 'lmstudio', model: 'm' }, 'http://localhost:1234/v1/chat/completions'],
  ])('%j posts to %s', async (over, url) => {
    reply(200, chat(answer));
    await requestAiCompletion(request(over));
    expect(sent[0].url).toBe(url);
  });

  it('the custom slot sends its key only to the address configured for it', async () => {
    reply(200, chat(answer));
    await requestAiCompletion(request({ provider: 'custom', apiKey: 'CUSTOM-KEY', baseUrl: 'https://llm.example.test/v1' }));
    expect(sent.map((s) => [s.url, s.headers.Authorization])).toEqual([
      ['https://llm.example.test/v1/chat/completions', 'Bearer CUSTOM-KEY'],
    ]);
    expect(sent[0].body.model).toBe('gpt-4o-mini');
    await expect(requestAiCompletion(request({ provider: 'custom', apiKey: 'CUSTOM-KEY', baseUrl: '  ' }))).rejects.toThrow(
      'Set a Custom base URL in Settings before using this provider.',
    );
    expect(sent).toHaveLength(1);
  });

  it('local servers send no authorisation and no response format, and need a model before any traffic', async () => {
    reply(200, chat(answer));
    await expect(requestAiCompletion(request({ provider: 'llamacpp' }))).rejects.toThrow(
      'Set a llama.cpp model name in Settings before using this provider.',
    );
    expect(sent).toEqual([]);
    await requestAiCompletion(request({ provider: 'localai', model: 'm' }));
    expect(sent[0].headers).toEqual({ 'Content-Type': 'application/json' });
    expect(Object.keys(sent[0].body)).toEqual(['model', 'messages']);
  });

  it('messages kind: Anthropic headers, system field, text blocks joined', async () => {
    reply(200, JSON.stringify({ content: [
      { type: 'text', text: '{"pattern":"b' }, { type: 'tool_use', text: 'IGNORED' }, { type: 'text', text: '+"}' },
    ] }));
    const res = await requestAiCompletion(request({ provider: 'claude' }));
    expect(res.pattern).toBe('b+');
    expect(sent[0].url).toBe('https://api.anthropic.com/v1/messages');
    expect(sent[0].headers).toMatchObject({ 'x-api-key': 'KEY', 'anthropic-version': '2023-06-01', 'anthropic-dangerous-direct-browser-access': 'true' });
    expect(Object.keys(sent[0].body)).toEqual(['model', 'max_tokens', 'system', 'messages']);
    expect(sent[0].body).toMatchObject({ model: 'claude-haiku-4-5-20251001', max_tokens: 1500 });
  });

  it('generateContent kind: no system field, the prompt opens the last user part, schema attached', async () => {
    reply(200, JSON.stringify({ candidates: [{ content: { parts: [{ text: answer.slice(0, 10) }, {}, { text: answer.slice(10) }] } }] }));
    const res = await requestAiCompletion(request({ provider: 'gemini', model: 'gemini-1.5-pro' }));
    expect(res.pattern).toBe('a+');
    expect(sent[0].url).toBe('https://generativelanguage.googleapis.com/v1beta/models/gemini-1.5-pro:generateContent');
    expect(sent[0].headers['x-goog-api-key']).toBe('KEY');
    expect(sent[0].body.system).toBeUndefined();
    const contents = sent[0].body.contents as { role: string; parts: { text: string }[] }[];
    expect(contents.map((c) => c.role)).toEqual(['user', 'user', 'user']);
    expect(contents[2].parts[0].text.startsWith('You are the regex assistant')).toBe(true);
    const config = sent[0].body.generationConfig as { responseSchema: { required: string[] } };
    expect(config.responseSchema.required).toEqual(['pattern', 'flags', 'explanation', 'notes', 'testText', 'annotations', 'description']);
  });
});

describe('failures', () => {
  it.each([
    [401, JSON.stringify({ error: { message: 'Incorrect API key provided' } }), 'Incorrect API key provided'],
    [400, JSON.stringify({ message: 'bad model' }), 'bad model'],
    [502, `<html>${'x'.repeat(300)}</html>`, `Request failed (502): <html>${'x'.repeat(194)}`],
  ])('status %i fails with %s', async (status, body, message) => {
    reply(status, body);
    await expect(requestAiCompletion(request({}))).rejects.toThrow(message);
  });

  it('a 2xx reply without the answer fails as an answer without JSON of 0 characters', async () => {
    reply(200, 'not json');
    await expect(requestAiCompletion(request({}))).rejects.toThrow('OpenAI response did not contain valid JSON (0 chars).');
  });

  it('an unknown provider fails before sending', async () => {
    reply(200, chat(answer));
    await expect(requestAiCompletion(request({ provider: 'acme' }))).rejects.toThrow('Unknown AI provider: acme');
    expect(sent).toEqual([]);
  });

  it('a request the program never ends fails with a time-out a little after the program\'s own', async () => {
    vi.useFakeTimers();
    aiTransport.fetch = () => new Promise(() => {});
    let settled = false;
    const pending = requestAiCompletion(request({})).finally(() => { settled = true; });
    const assertion = expect(pending).rejects.toBeInstanceOf(AiTimeoutError);
    // Until the program's time-out has had its chance to answer, the page waits.
    await vi.advanceTimersByTimeAsync(30_000);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(5_000);
    await assertion;
  });

  it.each([
    ['hosted', 'openai', '', 30_000],
    ['local', 'lmstudio', 'm', 180_000],
  ])('a %s request hands its time-out to the program, whose own time-out counts as one', async (_, provider, model, ms) => {
    const timeouts: (number | undefined)[] = [];
    aiTransport.fetch = async (_url: string, init: HttpInit = {}) => {
      timeouts.push(init.timeout);
      throw new DOMException('request timed out', 'TimeoutError');
    };
    await expect(requestAiCompletion(request({ provider, model }))).rejects.toBeInstanceOf(AiTimeoutError);
    expect(timeouts).toEqual([ms]);
  });
});

describe('model lists', () => {
  const realList = modelListTransport.fetch;
  afterEach(() => {
    modelListTransport.fetch = realList;
  });
  function list(status: number, body: unknown) {
    const urls: string[] = [];
    modelListTransport.fetch = async (url) => {
      urls.push(url);
      if (status === 0) throw new TypeError('Failed to fetch');
      return new Response(JSON.stringify(body), { status });
    };
    return urls;
  }

  it('a hosted provider without a key gives the curated list and no request', async () => {
    const urls = list(200, {});
    await expect(fetchModelList('openai', '', '')).resolves.toEqual(['gpt-5-mini', 'gpt-4o', 'gpt-4o-mini', 'o3-mini', 'o1']);
    expect(urls).toEqual([]);
  });

  it('live names come sorted first, then the curated ones they lack', async () => {
    list(200, { data: [{ id: 'gpt-4o' }, { id: 'davinci' }] });
    await expect(fetchModelList('openai', 'k', '')).resolves.toEqual(['davinci', 'gpt-4o', 'gpt-5-mini', 'gpt-4o-mini', 'o3-mini', 'o1']);
  });

  it.each([
    ['claude 401', 'claude', 401, {}, ['claude-opus-4-7', 'claude-sonnet-4-6', 'claude-haiku-4-5']],
    ['unreachable local server', 'ollama', 0, {}, []],
    ['gemini keeps only gemini models', 'gemini', 200, { models: [{ name: 'models/gemini-2.0-flash' }, { name: 'models/embedding-001' }] },
      ['gemini-2.0-flash', 'gemini-2.0-flash-thinking-exp', 'gemini-1.5-pro', 'gemini-1.5-flash']],
  ])('%s', async (_, provider, status, body, expected) => {
    list(status, body);
    await expect(fetchModelList(provider, 'k', '')).resolves.toEqual(expected);
  });

  it('qwen lists from the region where the key was made; an abort is passed on', async () => {
    const urls = list(200, { data: [] });
    await fetchModelList('qwen', 'k', '', undefined, 'us');
    expect(urls).toEqual(['https://dashscope-us.aliyuncs.com/compatible-mode/v1/models']);
    const controller = new AbortController();
    modelListTransport.fetch = async () => { controller.abort(); throw new DOMException('aborted', 'AbortError'); };
    await expect(fetchModelList('openai', 'k', '', controller.signal)).rejects.toMatchObject({ name: 'AbortError' });
  });
});
