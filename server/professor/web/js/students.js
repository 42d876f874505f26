// A class's students: add one, import a CSV, reset a password. A password the server made is
// shown this once and never again.
import * as api from "./api.js";
import { h, showPage, field, messageArea } from "./dom.js";

function passwordsTable(title, rows) {
  return h("div", { class: "cartao senhas", role: "region", "aria-label": title },
    h("h3", {}, title),
    h("p", {}, "Anote ou entregue agora: estas senhas não serão mostradas de novo."),
    h("table", { class: "tabela" },
      h("thead", {}, h("tr", {}, h("th", { scope: "col" }, "Nome"), h("th", { scope: "col" }, "Usuário"),
                       h("th", { scope: "col" }, "Senha"))),
      h("tbody", {}, rows.map((r) => h("tr", {}, h("th", { scope: "row" }, r.nome),
                                       h("td", {}, r.usuario), h("td", {}, h("code", {}, r.senha || "(a escolhida)")))))));
}

const roleNames = { student: "aluno", aluno: "aluno", teacher: "professor", professor: "professor",
                    admin: "administrador", administrador: "administrador", guest: "convidado" };
const roleName = (role) => roleNames[role] || role || "aluno";
const isStudent = (member) => roleName(member.papel) === "aluno";

export async function showStudents(code) {
  const path = `turmas/${encodeURIComponent(code)}/alunos`;
  const message = messageArea();
  const shown = h("div", { class: "mostradas" });
  const list = h("div");
  const main = showPage(`Alunos da turma ${code}`, message, shown);

  const reload = async () => {
    try {
      const members = await api.get(path);
      list.replaceChildren(membersTable(members));
    } catch (error) {
      message.show(error.message, "erro");
    }
  };

  const resetPassword = async (student) => {
    if (!window.confirm(`Criar uma senha nova para ${student.nome}? A senha atual deixa de valer.`)) return;
    try {
      const reply = await api.post(`alunos/${student.id}/senha`);
      shown.replaceChildren(passwordsTable(`Senha nova de ${student.nome}`,
        [{ nome: student.nome, usuario: student.usuario, senha: reply.senha }]));
      message.show(`Senha de ${student.nome} trocada.`, "ok");
    } catch (error) {
      message.show(error.message, "erro");
    }
  };

  const membersTable = (students) => students.length === 0
    ? h("p", {}, "A turma ainda não tem alunos.")
    : h("table", { class: "tabela", id: "alunos" },
      h("caption", {}, `${students.filter(isStudent).length} aluno(s)`),
      h("thead", {}, h("tr", {}, ["Nome", "Usuário", "E-mail", "Papel", "Senha"].map((t) => h("th", { scope: "col" }, t)))),
      h("tbody", {}, students.map((s) => h("tr", {},
        h("th", { scope: "row" }, s.nome), h("td", {}, s.usuario), h("td", {}, s.email || "—"),
        h("td", {}, roleName(s.papel)),
        h("td", {}, isStudent(s) ? h("button", { type: "button", class: "secundario",
                                    "aria-label": `Nova senha para ${s.nome}`,
                                    onclick: () => resetPassword(s) }, "Nova senha") : "—")))));

  // One student.
  const name = h("input", { name: "nome", required: true, maxlength: "80", autocomplete: "off" });
  const user = h("input", { name: "usuario", maxlength: "24", autocomplete: "off" });
  const email = h("input", { name: "email", type: "email", autocomplete: "off" });
  const addForm = h("form", { class: "cartao" },
    h("h2", {}, "Adicionar um aluno"),
    h("div", { class: "linha" }, field("Nome completo", name),
      field("Usuário (opcional)", user, "3 a 24 letras, números, _ . -"),
      field("E-mail (opcional)", email)),
    h("p", { class: "dica" }, "Sem senha escolhida, o servidor cria uma e a mostra aqui uma única vez."),
    h("button", { type: "submit" }, "Adicionar aluno"));
  addForm.addEventListener("submit", async (event) => {
    event.preventDefault();
    if (!name.value.trim()) { message.show("Escreva o nome do aluno.", "erro"); name.focus(); return; }
    const body = { nome: name.value.trim() };
    if (user.value.trim()) body.usuario = user.value.trim();
    if (email.value.trim()) body.email = email.value.trim();
    try {
      const { aluno } = await api.post(path, body);
      shown.replaceChildren(passwordsTable(`Aluno ${aluno.nome} adicionado`, [aluno]));
      message.show(`${aluno.nome} foi adicionado à turma.`, "ok");
      addForm.reset();
      await reload();
    } catch (error) {
      message.show(error.message, "erro");
    }
  });

  // A CSV file of students.
  const file = h("input", { type: "file", name: "arquivo", accept: ".csv,text/csv", required: true });
  const importForm = h("form", { class: "cartao" },
    h("h2", {}, "Importar alunos de um arquivo CSV"),
    field("Arquivo CSV", file, "Uma linha por aluno: nome, usuário, e-mail, senha (só o nome é obrigatório). Salve como \"CSV UTF-8\"."),
    h("button", { type: "submit" }, "Importar"));
  importForm.addEventListener("submit", async (event) => {
    event.preventDefault();
    if (!file.files.length) { message.show("Escolha um arquivo CSV.", "erro"); file.focus(); return; }
    try {
      const text = await file.files[0].text();
      const { alunos } = await api.postText(`${path}/importar`, text, "text/csv");
      shown.replaceChildren(passwordsTable(`${alunos.length} aluno(s) importado(s)`, alunos));
      message.show(`${alunos.length} aluno(s) importado(s).`, "ok");
      importForm.reset();
      await reload();
    } catch (error) {
      message.show(error.line ? `Linha ${error.line}: ${error.message}` : error.message, "erro");
    }
  });

  main.append(h("p", {}, h("a", { href: `#/turma/${encodeURIComponent(code)}` }, "Voltar ao relatório da turma")),
              h("div", { class: "colunas" }, addForm, importForm),
              h("section", { "aria-labelledby": "titulo-lista" }, h("h2", { id: "titulo-lista" }, "Alunos"), list));
  await reload();
}
