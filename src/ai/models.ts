// Model names for the settings' model field: a curated list kept here, and for
// providers with a key (always for the local servers and the custom slot) the
// provider's own list, read with the page's fetch under the content-security
// policy. Only an abort fails; every other failure answers the curated list.
import { API_ORIGINS, CURATED_MODELS, isHosted, providerInfo, qwenBaseUrl, type QwenRegion } from './providers';

/** The page's fetch; tests put a stand-in here. */
export const modelListTransport: { fetch: (url: string, init: RequestInit) => Promise<Response> } = {
  fetch: (url, init) => globalThis.fetch(url, init),
};

type ListForm = 'openai' | 'gemini' | 'anthropic';

const collator = new Intl.Collator();

export function mergeModelLists(live: readonly string[], curated: readonly string[]): string[] {
  if (live.length === 0) return [...curated];
  const have = new Set(live);
  return [...live, ...curated.filter((m) => !have.has(m))];
}

function isAbort(err: unknown): boolean {
  return typeof err === 'object' && err !== null && (err as { name?: unknown }).name === 'AbortError';
}

async function readList(url: string, form: ListForm, headers: Record<string, string>, signal?: AbortSignal): Promise<string[]> {
  const res = await modelListTransport.fetch(url, { method: 'GET', headers, signal });
  if (!res.ok) return [];
  const body = (await res.json()) as Record<string, unknown>;
  const items = form === 'gemini' ? body.models : body.data;
  if (!Array.isArray(items)) {
    if (form === 'anthropic') return [];
    throw new Error('no model list in the reply');
  }
  let names: string[];
  if (form === 'gemini') {
    names = items
      .map((m) => (typeof m === 'object' && m !== null ? (m as Record<string, unknown>).name : undefined))
      .filter((n): n is string => typeof n === 'string')
      .map((n) => n.replace('models/', ''))
      .filter((n) => n.includes('gemini'));
  } else {
    names = items
      .map((m) => (typeof m === 'object' && m !== null ? (m as Record<string, unknown>).id : undefined))
      .filter((n): n is string => typeof n === 'string');
  }
  return names.sort(collator.compare);
}

export async function fetchModelList(
  provider: string, apiKey: string, baseUrl: string, signal?: AbortSignal,
  qwenRegion?: QwenRegion | string, qwenWorkspaceId?: string,
): Promise<string[]> {
  const curated = CURATED_MODELS[provider] ?? [];
  if (isHosted(provider) && apiKey === '') return [...curated];
  const bearer = (): Record<string, string> =>
    apiKey ? { 'Content-Type': 'application/json', Authorization: `Bearer ${apiKey}` } : { 'Content-Type': 'application/json' };
  let url: string;
  let form: ListForm = 'openai';
  let headers: Record<string, string> = bearer();
  const info = providerInfo(provider);
  switch (provider) {
    case 'openai': url = `${API_ORIGINS.openai}/v1/models`; break;
    case 'deepseek': url = `${API_ORIGINS.deepseek}/models`; break;
    case 'mistral': url = `${API_ORIGINS.mistral}/v1/models`; break;
    case 'groq': url = `${API_ORIGINS.groq}/openai/v1/models`; break;
    case 'openrouter': url = `${API_ORIGINS.openrouter}/api/v1/models`; break;
    case 'xai': url = `${API_ORIGINS.xai}/v1/models`; break;
    case 'qwen':
      url = `${qwenBaseUrl({ baseUrl, qwenRegion: qwenRegion as QwenRegion, qwenWorkspaceId })}/models`;
      break;
    case 'gemini':
      url = `${API_ORIGINS.gemini}/v1beta/models`;
      form = 'gemini';
      headers = { 'x-goog-api-key': apiKey };
      break;
    case 'claude':
      url = `${API_ORIGINS.claude}/v1/models`;
      form = 'anthropic';
      headers = { 'x-api-key': apiKey, 'anthropic-version': '2023-06-01', 'anthropic-dangerous-direct-browser-access': 'true' };
      break;
    case 'custom':
      if (baseUrl === '') return [];
      url = `${baseUrl}/models`;
      break;
    default:
      if (!info?.local) return [...curated];
      url = `${baseUrl !== '' ? baseUrl : info.defaultBaseUrl}/models`;
      headers = { 'Content-Type': 'application/json' };
  }
  try {
    return mergeModelLists(await readList(url, form, headers, signal), curated);
  } catch (err) {
    if (isAbort(err) || signal?.aborted) throw err;
    return [...curated];
  }
}
