// The sign-in form: a teacher's or an administrator's account.
import * as api from "./api.js";
import { h, showPage, field, messageArea } from "./dom.js";

export function showSignIn(onSignedIn) {
  const login = h("input", { id: "login", name: "login", autocomplete: "username", required: true });
  const password = h("input", { id: "senha", name: "senha", type: "password",
                                autocomplete: "current-password", required: true });
  const message = messageArea();
  const button = h("button", { type: "submit" }, "Entrar");
  const form = h("form", { class: "cartao entrar", novalidate: true }, 
                 field("E-mail ou usuário", login), field("Senha", password), button, message);
  form.addEventListener("submit", async (event) => {
    event.preventDefault();
    if (!login.value.trim() || !password.value) {
      message.show("Preencha o e-mail (ou usuário) e a senha.", "erro");
      return;
    }
    button.disabled = true;
    message.show("Entrando…");
    try {
      const session = await api.post("sessao", { login: login.value.trim(), senha: password.value });
      password.value = "";
      onSignedIn(session);
    } catch (error) {
      message.show(error.message, "erro");
      password.select();
    } finally {
      button.disabled = false;
    }
  });
  showPage("Entrar", h("p", {}, "Entre com a sua conta de professor ou de administrador da escola."),
           form);
  login.focus();
}
