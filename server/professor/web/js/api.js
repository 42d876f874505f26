// The teacher's JSON routes. Every change carries the session's CSRF token; a 401 anywhere
// means the session is gone, and the page goes back to the sign-in.
const base = "api/";
let csrf = "";
let onSignedOut = () => {};

export function setCsrf(token) { csrf = token || ""; }
export function whenSignedOut(handler) { onSignedOut = handler; }

export class ApiError extends Error {
  constructor(status, message, line) {
    super(message);
    this.status = status;
    this.line = line;
  }
}

async function call(method, path, body, contentType) {
  const headers = { "Accept": "application/json" };
  if (method !== "GET") headers["X-CSRF-Token"] = csrf;
  let payload;
  if (body !== undefined) {
    headers["Content-Type"] = contentType || "application/json";
    payload = contentType ? body : JSON.stringify(body);
  }
  let reply;
  try {
    reply = await fetch(base + path, { method, headers, body: payload, credentials: "same-origin" });
  } catch {
    throw new ApiError(0, "Sem conexão com o servidor. Tente de novo.");
  }
  let data = null;
  try { data = await reply.json(); } catch { data = null; }
  if (!reply.ok) {
    const message = (data && data.erro) || `O servidor recusou o pedido (código ${reply.status}).`;
    if (reply.status === 401 && path !== "sessao") onSignedOut();
    throw new ApiError(reply.status, message, data && data.linha);
  }
  return data;
}

export const get = (path) => call("GET", path);
export const post = (path, body) => call("POST", path, body === undefined ? {} : body);
export const postText = (path, text, type) => call("POST", path, text, type);
export const remove = (path) => call("DELETE", path);
export const csvAddress = (code) => `${base}turmas/${encodeURIComponent(code)}/relatorio.csv`;
