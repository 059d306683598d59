// The fourteen AI providers with every per-provider constant: labels, wire
// kind, model defaults, API origins and the local servers' base URLs.
import { AI_PROVIDER_IDS, type AiProviderSettings } from '../state/slices/ai';

export type ProviderId = (typeof AI_PROVIDER_IDS)[number];
export type WireKind = 'chat' | 'local' | 'messages' | 'generateContent';
export type QwenRegion = 'intl' | 'us' | 'eu';

export interface ProviderInfo {
  id: ProviderId;
  label: string;
  shortName: string;
  kind: WireKind;
  local: boolean;
  /** Sent when the settings record has no model; empty for the local servers. */
  requestModel: string;
  /** Placeholder of the model field and the selected entry of a model list. */
  settingsModel: string;
  /** What the panel's subtitle names when no model is set. */
  subtitleModel: string;
  defaultBaseUrl: string;
}

type Row = [ProviderId, string, string, WireKind, string, string, string, string];

const ROWS: Row[] = [
  ['openai', 'OpenAI', 'OpenAI', 'chat', 'gpt-4o-mini', 'gpt-5-mini', 'gpt-4o-mini', ''],
  ['claude', 'Claude', 'Claude', 'messages', 'claude-haiku-4-5-20251001', 'claude-haiku-4-5', 'claude-haiku-4-5', ''],
  ['gemini', 'Gemini', 'Gemini', 'generateContent', 'gemini-2.0-flash', 'gemini-2.0-flash', 'gemini-2.0-flash', ''],
  ['deepseek', 'DeepSeek', 'DeepSeek', 'chat', 'deepseek-chat', 'deepseek-chat', 'deepseek-chat', ''],
  ['qwen', 'Qwen', 'Qwen', 'chat', 'qwen-plus', 'qwen-plus', 'qwen-turbo', ''],
  ['mistral', 'Mistral', 'Mistral', 'chat', 'mistral-large-latest', 'mistral-large-latest', 'mistral-large-latest', ''],
  ['groq', 'Groq', 'Groq', 'chat', 'llama-3.3-70b-versatile', 'llama-3.3-70b-versatile', 'llama-3.3-70b-versatile', ''],
  ['openrouter', 'OpenRouter', 'OpenRouter', 'chat', 'openrouter/auto', 'openrouter/auto', 'openrouter/auto', ''],
  ['xai', 'xAI (Grok)', 'xAI', 'chat', 'grok-4', 'grok-4', 'grok-4', ''],
  ['lmstudio', 'LM Studio (local)', 'LM Studio', 'local', '', '', '', 'http://localhost:1234/v1'],
  ['ollama', 'Ollama (local)', 'Ollama', 'local', '', '', '', 'http://localhost:11434/v1'],
  ['llamacpp', 'llama.cpp server (local)', 'llama.cpp', 'local', '', '', '', 'http://localhost:8080/v1'],
  ['localai', 'LocalAI (local)', 'LocalAI', 'local', '', '', '', 'http://localhost:8080/v1'],
  // The custom slot lists its models from its own base URL but sends its
  // chat requests as an OpenAI request.
  ['custom', 'Custom', 'Custom', 'chat', 'gpt-4o-mini', '', '', ''],
];

export const PROVIDERS: readonly ProviderInfo[] = ROWS.map(
  ([id, label, shortName, kind, requestModel, settingsModel, subtitleModel, defaultBaseUrl]) => ({
    id, label, shortName, kind, local: kind === 'local', requestModel, settingsModel, subtitleModel, defaultBaseUrl,
  }),
);

export function providerInfo(id: string): ProviderInfo | undefined {
  return PROVIDERS.find((p) => p.id === id);
}

export const HOSTED_PROVIDERS: readonly ProviderId[] = [
  'openai', 'claude', 'gemini', 'deepseek', 'qwen', 'mistral', 'groq', 'openrouter', 'xai',
];

export function isHosted(id: string): boolean {
  return (HOSTED_PROVIDERS as readonly string[]).includes(id);
}

/** The providers' API origins. */
export const API_ORIGINS = {
  openai: 'https://api.openai.com',
  claude: 'https://api.anthropic.com',
  gemini: 'https://generativelanguage.googleapis.com',
  deepseek: 'https://api.deepseek.com',
  mistral: 'https://api.mistral.ai',
  groq: 'https://api.groq.com',
  openrouter: 'https://openrouter.ai',
  xai: 'https://api.x.ai',
} as const;

export const PRODUCT_SITE = 'https://tavelbrook.app';

export const QWEN_REGIONS: readonly { id: QwenRegion; label: string }[] = [
  { id: 'intl', label: 'International (Singapore)' },
  { id: 'us', label: 'US (Virginia)' },
  { id: 'eu', label: 'EU (Germany)' },
];

const QWEN_ENDPOINTS: Record<'intl' | 'us', string> = {
  intl: 'https://dashscope-intl.aliyuncs.com/compatible-mode/v1',
  us: 'https://dashscope-us.aliyuncs.com/compatible-mode/v1',
};

/** A workspace id is one host label: letters, digits and dashes only. */
const WORKSPACE_ID = /^[a-z0-9][a-z0-9-]{0,62}$/i;

export function qwenBaseUrl(settings: Pick<AiProviderSettings, 'baseUrl' | 'qwenRegion' | 'qwenWorkspaceId'>): string {
  const stored = settings.baseUrl ?? '';
  if (stored !== '') return stored.endsWith('/') ? stored.slice(0, -1) : stored;
  const ws = (settings.qwenWorkspaceId ?? '').trim();
  if (settings.qwenRegion === 'eu' && ws !== '' && WORKSPACE_ID.test(ws)) {
    return `https://${ws}.eu-central-1.maas.aliyuncs.com/compatible-mode/v1`;
  }
  if (settings.qwenRegion === 'us') return QWEN_ENDPOINTS.us;
  return QWEN_ENDPOINTS.intl;
}

export const CURATED_MODELS: Readonly<Record<string, readonly string[]>> = {
  openai: ['gpt-5-mini', 'gpt-4o', 'gpt-4o-mini', 'o3-mini', 'o1'],
  claude: ['claude-opus-4-7', 'claude-sonnet-4-6', 'claude-haiku-4-5'],
  gemini: ['gemini-2.0-flash', 'gemini-2.0-flash-thinking-exp', 'gemini-1.5-pro', 'gemini-1.5-flash'],
  deepseek: ['deepseek-chat', 'deepseek-reasoner'],
  qwen: ['qwen-plus', 'qwen-max', 'qwen-turbo'],
  mistral: ['mistral-large-latest', 'mistral-medium-latest', 'mistral-small-latest', 'codestral-latest'],
  groq: ['llama-3.3-70b-versatile', 'llama-3.1-8b-instant', 'deepseek-r1-distill-llama-70b', 'mixtral-8x7b-32768', 'gemma2-9b-it'],
  openrouter: ['openrouter/auto', 'anthropic/claude-opus-4-7', 'openai/gpt-5-mini', 'google/gemini-2.0-flash', 'meta-llama/llama-3.3-70b-instruct'],
  xai: ['grok-4', 'grok-3', 'grok-code-fast-1', 'grok-2-vision-1212'],
};

export function emptySettings(): AiProviderSettings {
  return { model: '', apiKey: '', baseUrl: '' };
}
