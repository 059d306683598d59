// The dictation recorder: captures the microphone until stopped (or for 60
// seconds at most), turns the recording into a 16 kHz WAV file and asks the
// native side for its text. Loaded on first use, so pages that never dictate
// never load it.
//
// Capture prefers an audio worklet; where the web view offers none, or it
// fails to load, a script processor does the same job on the audio callback.
// Either only appends copies of channel 0; all other work waits for stop.
import { invoke } from '../platform/native';
import type { DictationCallbacks, RecordingHandle } from '../panels/ai/dictation';
import { bytesToBase64, encodeWav, joinChunks, resampleLinear, TARGET_SAMPLE_RATE } from './wav';

export const MAX_RECORDING_MS = 60_000;
export const FALLBACK_BUFFER_FRAMES = 4096;

const WORKLET_SOURCE = `
class RecorderProcessor extends AudioWorkletProcessor {
  process(inputs) {
    const channel = inputs[0] && inputs[0][0];
    if (channel && channel.length > 0) this.port.postMessage(channel.slice(0));
    return true;
  }
}
registerProcessor('recorder-processor', RecorderProcessor);
`;

function failureText(err: unknown): string {
  if (err instanceof Error) return err.message;
  if (typeof err === 'string') return err;
  try {
    return JSON.stringify(err) ?? String(err);
  } catch {
    return String(err);
  }
}

export async function startRecording(callbacks: DictationCallbacks, language: string | null = null): Promise<RecordingHandle> {
  if (!navigator.mediaDevices?.getUserMedia) {
    callbacks.onError('MediaDevices API not available in this webview');
    return { stop() {} };
  }
  const stream = await navigator.mediaDevices.getUserMedia({ audio: true, video: false });

  const context = new AudioContext();
  const source = context.createMediaStreamSource(stream);
  const chunks: Float32Array[] = [];
  const silence = context.createGain();
  silence.gain.value = 0;
  silence.connect(context.destination);

  let scriptUrl: string | null = null;
  let capture: AudioNode;
  try {
    if (!context.audioWorklet) throw new Error('no audio worklet');
    scriptUrl = URL.createObjectURL(new Blob([WORKLET_SOURCE], { type: 'application/javascript' }));
    await context.audioWorklet.addModule(scriptUrl);
    const node = new AudioWorkletNode(context, 'recorder-processor', {
      numberOfInputs: 1,
      numberOfOutputs: 1,
      outputChannelCount: [1],
    });
    node.port.onmessage = (event: MessageEvent<Float32Array>) => {
      chunks.push(event.data);
    };
    source.connect(node);
    node.connect(silence);
    capture = node;
  } catch {
    if (scriptUrl) URL.revokeObjectURL(scriptUrl);
    scriptUrl = null;
    const processor = context.createScriptProcessor(FALLBACK_BUFFER_FRAMES, 1, 1);
    processor.onaudioprocess = (event) => {
      chunks.push(new Float32Array(event.inputBuffer.getChannelData(0)));
    };
    source.connect(processor);
    processor.connect(silence);
    capture = processor;
  }

  callbacks.onRecordingStart?.();

  let stopped = false;
  let limitError: string | null = null;
  const timer = setTimeout(() => {
    limitError = 'Maximum recording length reached (60s)';
    stop();
  }, MAX_RECORDING_MS);

  async function transcribe(): Promise<void> {
    const recorded = joinChunks(chunks);
    if (recorded.length === 0) {
      callbacks.onError('No audio recorded');
      return;
    }
    try {
      const samples = resampleLinear(recorded, context.sampleRate, TARGET_SAMPLE_RATE);
      callbacks.onTranscribeStart?.();
      const audioBase64 = bytesToBase64(encodeWav(samples));
      const text = await invoke<string>('transcribe_audio', { audioBase64, language });
      if (typeof text === 'string' && text !== '') callbacks.onResult(text);
      else callbacks.onError('Transcription returned empty');
    } catch (err) {
      callbacks.onError(failureText(err));
    } finally {
      callbacks.onTranscribeEnd?.();
    }
  }

  function stop(): void {
    if (stopped) return;
    stopped = true;
    clearTimeout(timer);
    for (const node of [capture, source, silence]) {
      try {
        node.disconnect();
      } catch {
        /* already disconnected */
      }
    }
    if (scriptUrl) URL.revokeObjectURL(scriptUrl);
    void context.close().catch(() => {});
    for (const track of stream.getTracks()) track.stop();

    callbacks.onRecordingStop?.();
    if (limitError) callbacks.onError(limitError);
    void transcribe();
  }

  return { stop };
}
